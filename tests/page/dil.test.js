'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/page');

// dil.js alone, with the four app.js routines that the text pass calls stubbed.
function dilSayfasi() {
  const page = loadPage({ scripts: ['dil.js'] });
  page.evaluate(`
    var cagrilar = [];
    function oynaYaz() { cagrilar.push('oynaYaz'); }
    function telefonYaz() { cagrilar.push('telefonYaz'); }
    function halYaz() { cagrilar.push('halYaz'); }
    function durumYaz() { cagrilar.push('durumYaz'); }
  `);
  return page;
}

test('both languages hold the same 80 keys in the same order, with the same kind of value', () => {
  const page = dilSayfasi();
  const tr = page.value('Object.keys(SOZLUK.tr)');
  const en = page.value('Object.keys(SOZLUK.en)');
  assert.equal(tr.length, 80);
  assert.deepEqual(en, tr);
  for (const key of tr) {
    const kinds = page.evaluate(`[SOZLUK.tr, SOZLUK.en].map((t) => Array.isArray(t[${JSON.stringify(key)}]) ? 'list'
      : typeof t[${JSON.stringify(key)}])`);
    assert.equal(kinds[0], kinds[1], key);
    if (kinds[0] === 'function') {
      assert.equal(page.evaluate(`SOZLUK.tr.${key}.length`), page.evaluate(`SOZLUK.en.${key}.length`), key);
    }
  }
  assert.deepEqual(page.value('Object.keys(SOZLUK)'), ['tr', 'en']);
});

test('texts and templates read exactly as the page shows them', () => {
  const page = dilSayfasi();
  const m = (lang, expr) => page.value(`dilAyarla(${JSON.stringify(lang)}); ${expr}`);
  const cases = [
    ['tr', `metin('canli', 12)`, 'Çevrimiçi · 12 oyuncu'],
    ['en', `metin('canli', 12)`, 'Online · 12 players'],
    ['tr', `metin('telBekliyor', '3.5 GB', 7)`, 'Telefon bekleniyor · 7 dosya, 3.5 GB'],
    ['en', `metin('telBekliyor', '3.5 GB', 7)`, 'Waiting for the phone · 7 files, 3.5 GB'],
    ['tr', `metin('kuruluSurum', '10 Eyl 2026 21:12', '1.0.0', 'C:/T')`, 'Kurulu sürüm: 10 Eyl 2026 21:12 · istemci 1.0.0\nC:/T'],
    ['en', `metin('kuruluSurum', 'Sep 10, 2026 21:12', '1.0.0', 'C:/T')`, 'Installed: Sep 10, 2026 21:12 · client 1.0.0\nC:/T'],
    ['tr', `metin('basarisiz', metin('isOnarim'))`, 'Onarım başarısız'],
    ['en', `metin('launcherYeniNot', '0.3.17')`, '0.3.17 · press UPDATE'],
    ['tr', `metin('launcherYeniNot', '0.3.17')`, "0.3.17 · GÜNCELLE'ye bas"],
    ['tr', `metin('dosyaSayaci', 2, 9)`, '2 / 9 dosya'],
    ['tr', `metin('telGonderiliyor', '1 KB', '2 KB')`, 'Telefona gönderiliyor… 1 KB / 2 KB'],
    ['tr', `metin('dgGuncelleniyor')`, 'GÜNCELLENİYOR'],
    ['tr', `metin('denetleniyor')`, 'Güncellemeler kontrol ediliyor…'],
    ['en', `metin('hesapYok')`, '—'],
    ['tr', `metin('telNot')`, 'Windows ilk seferde ağ erişimi için izin isteyebilir: "İzin ver"i seç (özel ağlar). macOS gelen bağlantılara izin isteyebilir: "İzin Ver" de. Pencereyi kapatınca aktarım durur.'],
  ];
  for (const [lang, expr, want] of cases) assert.equal(m(lang, expr), want, `${lang}: ${expr}`);
  assert.deepEqual(m('en', `metin('telAdimlar')`), [
    'Install the Tarvex Connector app on your iPhone.',
    'Keep the phone on the same Wi-Fi network as this computer.',
    'Open the app and tap "Receive from computer".',
    'Scan this code with the phone.',
  ]);
  assert.equal(m('tr', `metin('telAdimlar').length`), 4);
  assert.equal(m('tr', `AYLAR.tr.join(' ')`), 'Oca Şub Mar Nis May Haz Tem Ağu Eyl Eki Kas Ara');
  assert.equal(m('tr', `AYLAR.en.join(' ')`), 'Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec');
});

test('metin falls back to Turkish, then to the empty text', () => {
  const page = dilSayfasi();
  page.evaluate(`dilAyarla('en'); delete SOZLUK.en.guncel;`);
  assert.equal(page.evaluate(`metin('guncel')`), 'Her şey güncel');
  assert.equal(page.evaluate(`metin('guncellemeVar')`), 'Update available');
  for (const key of ['tel_Sunucu açılamadı', 'faz_verify', 'yok', '', 'constructor', 'toString', '__proto__']) {
    assert.equal(page.evaluate(`metin(${JSON.stringify(key)})`), '', key);
  }
  assert.equal(page.evaluate(`metin('oyna', 'ignored')`), 'PLAY');
});

test('dilAyarla accepts only the dictionary own codes', () => {
  const page = dilSayfasi();
  const cases = [['en', 'en'], ['tr', 'tr'], ['EN', 'tr'], ['de', 'tr'], ['', 'tr'], [undefined, 'tr'],
    [null, 'tr'], ['constructor', 'tr'], ['__proto__', 'tr']];
  for (const [code, want] of cases) {
    page.evaluate(`dilAyarla('en')`);
    page.evaluate(`dilAyarla(${code === undefined ? '' : JSON.stringify(code)})`);
    assert.equal(page.evaluate('DIL'), want, String(code));
  }
});

// zamanYaz works in the computer's local time: the test fixes it to UTC and UTC+3.
test('zamanYaz writes the installation time in local time', async (t) => {
  for (const [tz, saat] of [['UTC', '18:12'], ['Etc/GMT-3', '21:12']]) {
    await t.test(tz, () => {
      const onceki = process.env.TZ;
      process.env.TZ = tz;
      try {
        const page = dilSayfasi();
        const z = (lang, v) => page.evaluate(`dilAyarla('${lang}'); zamanYaz(${v})`);
        assert.equal(z('tr', `'2026-09-10T18:12:26Z'`), `10 Eyl 2026 ${saat}`);
        assert.equal(z('en', `'2026-09-10T18:12:26Z'`), `Sep 10, 2026 ${saat}`);
        assert.equal(z('tr', `'2026-09-10T18:12:26'`), `10 Eyl 2026 ${saat}`, 'a stamp without a zone is UTC');
      } finally {
        if (onceki === undefined) delete process.env.TZ; else process.env.TZ = onceki;
      }
    });
  }
  process.env.TZ = 'UTC';
  const page = dilSayfasi();
  const z = (lang, v) => page.evaluate(`dilAyarla('${lang}'); zamanYaz(${v})`);
  assert.equal(z('tr', `'2026-01-05T07:03:00Z'`), '5 Oca 2026 07:03');
  assert.equal(z('en', `'2026-02-01T00:00:00+03:00'`), 'Jan 31, 2026 21:00');
  assert.equal(z('tr', `'2026-03-04T05:06:07.890Z'`), '4 Mar 2026 05:06');
  for (const [v, want] of [[`'abc'`, 'abc'], [`''`, ''], ['null', ''], ['undefined', ''],
    [`'2026'`, '2026'], [`'2026-02-30T25:99:00Z'`, '2026-02-30T25:99:00Z']]) {
    assert.equal(z('tr', v), want, v);
  }
});

test('tarihYaz writes a news date as day and month', () => {
  const page = dilSayfasi();
  const d = (lang, v) => page.evaluate(`dilAyarla('${lang}'); tarihYaz(${JSON.stringify(v)})`);
  const cases = [
    ['2026-09-05T10:00:00Z', '5 Eyl', 'Sep 05'],
    ['2026-09-05', '5 Eyl', 'Sep 05'],
    ['2026-12-31 x', '31 Ara', 'Dec 31'],
    ['2026-13-01', '1 13', '13 01'],
    ['2026-00-10', '10 00', '00 10'],
    ['abc', 'abc', 'abc'],
    ['', '', ''],
    [' 2026-09-05', ' 2026-09-05', ' 2026-09-05'],
  ];
  for (const [v, tr, en] of cases) {
    assert.equal(d('tr', v), tr, v);
    assert.equal(d('en', v), en, v);
  }
  assert.equal(page.evaluate('tarihYaz(null)'), '');
});

// Each element of the text pass, with the key it takes its text from.
const YAZILAR = [
  ['shard', 'alt'], ['basDuyuru', 'duyurular'], ['basErisim', 'erisim'], ['btnDegistir', 'degistir'],
  ['btnTamam', 'tamam'], ['etTelAdres', 'telAdres'], ['telNot', 'telNot'], ['btnTelYenile', 'telYenile'],
  ['kurulumBaslik', 'kurulumBaslik'], ['kurulumMetin', 'kurulumMetin'], ['btnPick', 'klasorSec'],
  ['ayarBaslik', 'ayarlar'], ['etUoDir', 'etUoDir'], ['etKurulum', 'etKurulum'], ['etDil', 'etDil'],
  ['dilNot', 'dilNot'], ['uoNot', 'uoNot'], ['onarNot', 'onarNot'], ['btnPick2', 'degistirBtn'],
  ['btnRepair', 'onar'], ['mnDenetle', 'denetle'], ['mnOnar', 'onar'], ['mnAyarlar', 'ayarlar'],
];
const IPUCLARI = [['hesapMini', 'ipHesap'], ['bagSite', 'ipSite'], ['bagDiscord', 'ipDiscord'],
  ['btnKucult', 'kucult'], ['btnKapat', 'kapat'], ['btnClose', 'kapat'], ['btnMenu', 'ipMenu']];

test('metinleriYaz writes every text of the current language into the page', () => {
  const page = dilSayfasi();
  const doc = page.document;
  for (const lang of ['en', 'tr', 'en']) {
    page.evaluate(`cagrilar.length = 0; dilAyarla('${lang}'); metinleriYaz();`);
    const s = (k) => page.value(`SOZLUK.${lang}.${k}`);
    for (const [id, key] of YAZILAR) assert.equal(doc.getElementById(id).textContent, s(key), `${lang} ${id}`);
    for (const [id, key] of IPUCLARI) assert.equal(doc.getElementById(id).dataset.ip, s(key), `${lang} ${id}`);
    for (const [id, b, em] of [['bagRehber', 'rehber', 'rehberAlt'], ['bagKural', 'kurallar', 'kurallarAlt']]) {
      assert.equal(doc.querySelector(`#${id} b`).textContent, s(b));
      assert.equal(doc.querySelector(`#${id} em`).textContent, s(em));
      assert.equal(doc.querySelector(`#${id} .ok`).textContent, '›', 'the sign stays');
    }
    assert.deepEqual([...doc.querySelectorAll('#telAdimlar > li')].map((li) => li.textContent), s('telAdimlar'));
    const sekme = { oyun: 'bolumOyun', telefon: 'bolumTelefon', arayuz: 'bolumArayuz' };
    for (const [ad, key] of Object.entries(sekme)) {
      assert.equal(doc.querySelector(`.yanbtn[data-bolum="${ad}"] span`).textContent, s(key));
      assert.equal(doc.querySelector(`section[data-bolum="${ad}"] .bolumAd`).textContent, s(key));
    }
    const diller = [...doc.querySelectorAll('[data-dil]')];
    assert.equal(diller.length, 4);
    for (const el of diller) assert.equal(el.classList.contains('secili'), el.dataset.dil === lang);
    assert.equal(doc.documentElement.lang, lang);
    assert.deepEqual(page.value('cagrilar'), ['oynaYaz', 'telefonYaz', 'durumYaz', 'halYaz']);
  }
  // A second pass replaces the steps instead of adding to them.
  assert.equal(doc.querySelectorAll('#telAdimlar > li').length, 4);
});

test('metinleriYaz writes texts as text, never as markup', () => {
  const page = dilSayfasi();
  page.evaluate(`SOZLUK.tr.alt = '<b id="x">kalın</b>'; SOZLUK.tr.telAdimlar = ['<i>1</i>']; metinleriYaz();`);
  const doc = page.document;
  assert.equal(doc.getElementById('shard').textContent, '<b id="x">kalın</b>');
  assert.equal(doc.getElementById('x'), null);
  assert.equal(doc.querySelector('#telAdimlar li').textContent, '<i>1</i>');
  assert.equal(doc.querySelector('#telAdimlar i'), null);
});
