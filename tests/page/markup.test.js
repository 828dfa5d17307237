'use strict';
// The markup that the page's scripts, the shell and the security policy rely on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { UI_DIR, readUi } = require('./support/page');

const HTML = readUi('index.html');
const { document } = new JSDOM(HTML).window;
const $ = (sel) => document.querySelector(sel);
const all = (sel) => [...document.querySelectorAll(sel)];
const classes = (el) => [...el.classList].sort().join(' ');

const IDS = ['shard', 'canli', 'canliYazi', 'btnKucult', 'btnKapat', 'kivilcim', 'kurulum', 'kurulumBaslik',
  'kurulumMetin', 'btnPick', 'pickNote', 'ana', 'basDuyuru', 'duyuru', 'basErisim', 'bagRehber', 'bagKural', 'bar',
  'barFill', 'bagSite', 'bagDiscord', 'surumMini', 'hesapMini', 'hesapAd', 'btnDegistir', 'hesapDuzen', 'hesapGiris',
  'btnTamam', 'btnPlay', 'btnMenu', 'menu', 'mnDenetle', 'mnOnar', 'mnAyarlar', 'durumSatir', 'settings', 'ayarBaslik',
  'appVersion', 'btnClose', 'etUoDir', 'uoDir', 'btnPick2', 'uoSummary', 'uoNot', 'etKurulum', 'btnRepair',
  'installInfo', 'onarNot', 'etDil', 'dilNot', 'telAdimlar', 'telQr', 'etTelAdres', 'telAdres', 'telDurum',
  'btnTelYenile', 'telNot', 'toast'];

test('every element the scripts find by id is there once, and no id repeats', () => {
  for (const id of IDS) assert.equal(all(`[id="${id}"]`).length, 1, id);
  const ids = all('[id]').map((el) => el.id);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), []);
});

test('document head: language, character set, viewport, title, style sheet', () => {
  assert.equal(document.documentElement.lang, 'tr');
  assert.equal($('meta[charset]').getAttribute('charset'), 'utf-8');
  assert.equal($('meta[name="viewport"]').content, 'width=device-width, initial-scale=1');
  assert.equal(document.title, 'Tarvex Launcher');
  assert.deepEqual(all('link[rel="stylesheet"]').map((l) => l.getAttribute('href')), ['style.css']);
});

test('regions, their order and the elements and classes the scripts and the style sheet use', () => {
  const stage = $('main.stage');
  assert.deepEqual([...stage.children].map((el) => `${el.localName}.${el.className}#${el.id}`), [
    'div.fon#', 'div.cerceve#', 'header.ustbar#', 'div.ayirac#', 'section.kurulum#kurulum', 'section.#ana']);
  assert.equal($('#settings').localName, 'aside');
  assert.equal($('#settings').parentElement, document.body);
  assert.equal($('#toast').parentElement, document.body);
  assert.deepEqual(all('.fon > *').map((el) => el.localName + (el.className ? '.' + el.className : '')),
    ['img', 'div.yikama', 'div.kivilcim']);
  assert.equal($('.fon img').getAttribute('src'), 'ocak.jpg');
  assert.equal($('.fon img').getAttribute('alt'), '');
  assert.deepEqual(all('.cerceve .kose').map(classes), ['kose sr', 'kose ss', 'ar kose', 'as kose']);
  assert.equal($('img.amblem').getAttribute('src'), 'logo.svg');
  assert.equal($('img.amblem').getAttribute('alt'), 'Tarvex');
  assert.equal($('.markayazi > h1.marka').textContent, 'TARVEX');
  assert.equal($('#shard').localName, 'p');
  assert.equal($('#shard').textContent, 'ULTIMA ONLINE');
  assert.ok($('#canli .nokta + #canliYazi'));
  assert.deepEqual(all('.ustsag .dil button').map((b) => [b.dataset.dil, b.textContent]), [['tr', 'TR'], ['en', 'EN']]);
  assert.deepEqual(all('[data-dil]').map((b) => b.classList.contains('secili')), [false, false, false, false]);

  const cls = {
    btnKucult: 'asagi ikon ipucu pencere', btnKapat: 'asagi ikon ipucu pencere', btnClose: 'asagi ikon ipucu',
    bagSite: 'dis ipucu', bagDiscord: 'dis ipucu', hesapMini: 'genis hesapmini ipucu sagucu',
    btnMenu: 'disli ipucu oyna sagucu', btnPlay: 'oyna', btnPick: 'oyna', pickNote: 'not', menu: 'acilir',
    durumSatir: 'durum', settings: 'sheet', bar: 'serityol', surumMini: 'surum', hesapDuzen: 'hesapduzen',
    btnTamam: 'btn', btnPick2: 'btn', btnRepair: 'btn', btnTelYenile: 'btn', uoDir: 'secilebilir yolkutu',
    telAdres: 'secilebilir yolkutu', telQr: 'qr', telAdimlar: 'adimlar', toast: 'toast', bagRehber: 'bag',
    bagKural: 'bag', kurulum: 'kurulum', kivilcim: 'kivilcim', basDuyuru: 'bolumbas', basErisim: 'bolumbas',
  };
  for (const [id, want] of Object.entries(cls)) assert.equal(classes($('#' + id)), want, id);
  assert.equal($('#btnKucult').getAttribute('aria-label'), 'Küçült');
  assert.equal($('#btnKapat').getAttribute('aria-label'), 'Kapat');
  assert.equal($('#btnClose').getAttribute('aria-label'), 'Kapat');
  assert.equal($('#btnMenu').getAttribute('aria-label'), 'Menü');
  assert.equal($('#btnMenu').getAttribute('aria-expanded'), 'false');
  assert.ok($('#btnMenu').hasAttribute('aria-haspopup'));

  // Main screen: two columns, then the bottom strip with its action block.
  assert.deepEqual([...$('#ana').children].map((el) => el.className), ['iki', 'altserit']);
  assert.deepEqual([...$('.iki').children].map((el) => el.className), ['sol', 'sag']);
  assert.ok($('.sol > #basDuyuru + #duyuru'));
  assert.ok($('.sag > #basErisim + .baglar > #bagRehber + #bagKural'));
  for (const id of ['bagRehber', 'bagKural']) {
    assert.ok($(`#${id} > svg + * > b + em`), id);
    assert.equal($(`#${id}`).lastElementChild.textContent, '›');
  }
  assert.equal($('#bar').parentElement, $('.altserit'));
  assert.equal($('#barFill').parentElement, $('#bar'));
  assert.ok($('.altserit > .disari > #bagSite + #bagDiscord'));
  assert.deepEqual([...$('.eylem').children].map((el) => el.id || el.className),
    ['hesapMini', 'hesapDuzen', 'oynakutu', 'durumSatir']);
  assert.ok($('#hesapMini > b#hesapAd + button#btnDegistir'));
  assert.ok($('#hesapDuzen > input#hesapGiris + button#btnTamam'));
  assert.equal($('#hesapGiris').getAttribute('spellcheck'), 'false');
  assert.equal($('#hesapGiris').getAttribute('autocomplete'), 'off');
  assert.deepEqual([...$('.oynakutu').children].map((el) => el.id), ['btnPlay', 'btnMenu', 'menu']);
  assert.deepEqual([...$('#menu').children].map((el) => el.dataset.is || el.localName), ['denetle', 'onar', 'hr', 'ayarlar']);
  assert.deepEqual([...$('#menu').querySelectorAll('button')].map((el) => el.id), ['mnDenetle', 'mnOnar', 'mnAyarlar']);
  assert.equal($('#durumSatir').localName, 'p');

  // First run.
  assert.deepEqual([...$('#kurulum').children].map((el) => `${el.localName}#${el.id}`),
    ['h2#kurulumBaslik', 'p#kurulumMetin', 'button#btnPick', 'p#pickNote']);
});

test('settings sheet: head, tabs, sections in order, fields', () => {
  assert.ok($('#settings > .sheet-head > h2#ayarBaslik + span#appVersion.ver + #btnClose'));
  assert.ok($('#settings > .sheet-govde > nav.yanmenu + .sheet-body'));
  assert.deepEqual(all('.yanmenu .yanbtn').map((b) => [b.dataset.bolum, b.classList.contains('secili')]),
    [['oyun', true], ['telefon', false], ['arayuz', false]]);
  for (const b of all('.yanbtn')) {
    assert.ok(b.querySelector('svg'));
    assert.equal(b.querySelector('span').textContent, '', 'the label is written by the text pass');
  }
  assert.deepEqual(all('.sheet-body > section').map((s) => [s.dataset.bolum, s.hidden]),
    [['oyun', false], ['arayuz', true], ['telefon', true]]);
  for (const s of all('.sheet-body > section')) assert.equal(s.firstElementChild.className, 'bolumAd');

  const alanlar = all('section[data-bolum="oyun"] .alan');
  assert.equal(alanlar.length, 2);
  assert.ok(alanlar[0].querySelector(':scope > span#etUoDir:first-child + .satir > #uoDir + #btnPick2'));
  assert.ok(alanlar[0].querySelector(':scope > .satir + em#uoSummary + #uoNot.aciklama'));
  assert.ok(alanlar[1].querySelector(':scope > span#etKurulum:first-child + .satir > #btnRepair'));
  assert.ok(alanlar[1].querySelector(':scope > .satir + em#installInfo + #onarNot.aciklama'));
  assert.ok($('section[data-bolum="arayuz"] .alan > span#etDil:first-child + .satir + #dilNot.aciklama'));
  assert.deepEqual(all('section[data-bolum="arayuz"] [data-dil]').map((b) => [b.dataset.dil, b.textContent, b.className]),
    [['tr', 'Türkçe', 'btn'], ['en', 'English', 'btn']]);
  const tel = $('section[data-bolum="telefon"]');
  assert.ok(tel.querySelector(':scope > .bolumAd + ol#telAdimlar + .telorta + #telNot.aciklama'));
  assert.ok(tel.querySelector('.telorta > #telQr + .alan > span#etTelAdres:first-child + #telAdres + em#telDurum + .satir > #btnTelYenile'));
  assert.equal($('#telQr').children.length, 0);
});

test('what is hidden at load', () => {
  const hidden = all('[hidden]').map((el) => el.id || `${el.localName}[${el.dataset.bolum}]`);
  assert.deepEqual(hidden.sort(), ['ana', 'bar', 'canli', 'kurulum', 'menu', 'section[arayuz]', 'section[telefon]', 'settings']);
  assert.equal($('#toast').className, 'toast');
  assert.ok(!$('#hesapMini').classList.contains('gizli'));
  assert.ok(!$('#hesapDuzen').classList.contains('acik'));
});

test('links start at "#" and icons are inline vector drawings', () => {
  assert.deepEqual(all('a').map((a) => [a.id, a.getAttribute('href')]),
    [['bagRehber', '#'], ['bagKural', '#'], ['bagSite', '#'], ['bagDiscord', '#']]);
  const withIcon = ['btnKucult', 'btnKapat', 'bagRehber', 'bagKural', 'bagSite', 'bagDiscord', 'btnMenu', 'btnClose'];
  for (const id of withIcon) {
    const svg = $(`#${id} > svg`);
    assert.ok(svg, id);
    assert.equal(svg.getAttribute('viewBox'), '0 0 24 24', id);
    assert.ok(svg.querySelector('path, circle, rect'), id);
  }
  for (const el of all('[id^="btn"], .yanbtn')) {
    if (el.querySelector('svg')) assert.equal(el.textContent.trim(), '', `${el.id}: no glyph beside the icon`);
  }
});

test('only the title bar, its brand parts and the sheet head drag the window', () => {
  const drag = all('[data-shell-drag-region]').map((el) => el.id || el.className);
  assert.deepEqual(drag, ['ustbar', 'markablok', 'amblem', 'markayazi', 'marka', 'shard', 'sheet-head', 'ayarBaslik',
    'appVersion']);
  for (const el of all('[data-shell-drag-region]')) assert.equal(el.getAttribute('data-shell-drag-region'), '');
  for (const el of all('button, a, input')) assert.ok(!el.hasAttribute('data-shell-drag-region'), el.id);
});

test('texts: only the fixed ones are in the markup, everything else is written by the scripts', () => {
  const texts = document.body.textContent.replace(/\s+/g, '');
  assert.equal(texts, 'TARVEXULTIMAONLINETREN››TürkçeEnglish');
});

test('scripts: two classic files at the end of the body, texts first; nothing inline', () => {
  const scripts = all('script');
  assert.deepEqual(scripts.map((s) => s.getAttribute('src')), ['dil.js', 'app.js']);
  assert.deepEqual([...document.body.children].slice(-2), scripts);
  for (const s of scripts) {
    assert.equal(s.textContent, '');
    for (const a of ['type', 'async', 'defer', 'nomodule', 'integrity', 'crossorigin']) assert.ok(!s.hasAttribute(a), a);
  }
  for (const f of ['dil.js', 'app.js']) assert.match(readUi(f), /^'use strict';/, `${f} runs in strict mode`);
});

// The policy: default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'.
test('markup fits the security policy: no inline script, every resource from the page own files', () => {
  for (const el of all('*')) {
    for (const { name, value } of [...el.attributes]) {
      assert.ok(!/^on/i.test(name), `${el.localName} ${name}: no inline handlers`);
      assert.ok(!/^\s*javascript:/i.test(value), `${el.localName} ${name}`);
    }
  }
  assert.equal(all('style, iframe, object, embed, base, form, meta[http-equiv]').length, 0);
  const refs = all('[src], link[href]').map((el) => el.getAttribute('src') || el.getAttribute('href'));
  assert.deepEqual(refs.sort(), ['app.js', 'dil.js', 'logo.svg', 'ocak.jpg', 'style.css']);
  for (const ref of refs) {
    assert.ok(!/^[a-z][a-z0-9+.-]*:|^\/\//i.test(ref), `${ref} is relative`);
    assert.ok(fs.existsSync(path.join(UI_DIR, ref)), `${ref} exists`);
  }
  // The two style attributes the look relies on; the policy allows them.
  assert.deepEqual(all('[style]').map((el) => [el.id, el.getAttribute('style').replace(/\s/g, '')]),
    [['ana', 'display:contents'], ['barFill', 'width:0']]);
});
