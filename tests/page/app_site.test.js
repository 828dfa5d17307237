'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startPage, deferred, SHARD, preflightReply } = require('./support/shell');

const NEWS = [
  { date: '2026-09-05T10:00:00Z', title: 'Yeni <b>sezon</b> & ödüller', summary: 'Özet <i>metni</i>', image: 'data:image/png;base64,iVBORw0KGgo=', url: 'https://tarvex.example/news/1' },
  { date: '2026-09-04', title: 'İkinci', summary: null, image: null, url: null },
  { date: '2026-09-03', title: 'Üçüncü', summary: 'yok sayılır', image: 'x.png', url: '/news/3' },
  { date: 'abc', title: 'Dördüncü', summary: null, image: null, url: '' },
];

function withShard(shard) {
  return () => preflightReply({ shard });
}

test('without a website: no site call, the empty state, links stay "#"', async () => {
  const { website, discord, ...bare } = SHARD;
  void website;
  void discord;
  const t = await startPage({ preflight: withShard(bare) });
  assert.equal(t.shell.count('duyurular'), 0);
  assert.equal(t.shell.count('sunucu_durumu'), 0);
  const empty = t.$('duyuru').querySelector('.bosdurum');
  assert.ok(empty);
  assert.match(empty.textContent, /Duyurular şu an alınamadı\./);
  t.click('btnDuyuruYenile');
  await t.settle();
  assert.equal(t.shell.count('duyurular'), 0);
  assert.equal(t.$('btnDuyuruYenile').disabled, false, 'a fresh button after the retry');
  assert.equal(t.$('canli').hidden, true);
  for (const id of ['bagSite', 'bagDiscord', 'bagRehber', 'bagKural']) assert.equal(t.$(id).getAttribute('href'), '#', id);
  t.click('bagRehber');
  await t.settle();
  assert.equal(t.shell.count('disari_ac'), 0);
});

test('links come from the shard record; absent fields keep the previous address', async () => {
  let n = 0;
  const t = await startPage({
    preflight: () => (++n === 1 ? preflightReply() : preflightReply({ shard: { ...SHARD, website: 'https://yeni.example/', discord: undefined } })),
  });
  assert.equal(t.$('bagSite').getAttribute('href'), 'https://tarvex.example');
  assert.equal(t.$('bagDiscord').getAttribute('href'), 'https://discord.gg/tarvex');
  assert.equal(t.$('bagRehber').getAttribute('href'), 'https://tarvex.example/guides');
  assert.equal(t.$('bagKural').getAttribute('href'), 'https://tarvex.example/guides/rules');
  t.click('btnMenu');
  t.click('mnDenetle');
  await t.settle();
  assert.equal(t.$('bagSite').getAttribute('href'), 'https://yeni.example/');
  assert.equal(t.$('bagRehber').getAttribute('href'), 'https://yeni.example/guides', 'no doubled slash');
  assert.equal(t.$('bagDiscord').getAttribute('href'), 'https://discord.gg/tarvex');
});

test('news: one card and three lines, outside text never read as markup', async () => {
  const t = await startPage({ duyurular: () => NEWS });
  assert.deepEqual(t.shell.last('duyurular').args, { site: 'https://tarvex.example', dil: 'tr' });
  const items = [...t.$('duyuru').children];
  assert.deepEqual(items.map((a) => a.className), ['one', 'kucuk', 'kucuk', 'kucuk']);
  assert.deepEqual(items.map((a) => a.getAttribute('href')),
    ['https://tarvex.example/news/1', 'https://tarvex.example', '/news/3', 'https://tarvex.example']);
  for (const a of items) {
    assert.equal(a.getAttribute('target'), '_blank');
    assert.equal(a.getAttribute('rel'), 'noopener');
  }
  const one = items[0];
  assert.equal(one.querySelector('img').getAttribute('src'), 'data:image/png;base64,iVBORw0KGgo=');
  assert.equal(one.querySelector('img').getAttribute('alt'), '');
  assert.equal(one.children[0].tagName, 'IMG');
  const block = one.querySelector('.metin');
  assert.deepEqual([...block.children].map((e) => e.tagName), ['TIME', 'B', 'EM', 'U']);
  assert.equal(block.querySelector('time').textContent, '5 Eyl');
  assert.equal(block.querySelector('b').textContent, 'Yeni <b>sezon</b> & ödüller');
  assert.equal(block.querySelector('b').children.length, 0);
  assert.equal(block.querySelector('em').textContent, 'Özet <i>metni</i>');
  assert.equal(block.querySelector('u').textContent, 'Devamı \u203A');
  assert.deepEqual([...items[1].children].map((e) => e.tagName), ['TIME', 'B']);
  assert.equal(items[1].querySelector('time').textContent, '4 Eyl');
  assert.equal(items[2].querySelector('img'), null);
  assert.equal(items[2].querySelector('em'), null);
  assert.equal(items[3].querySelector('time').textContent, 'abc');
});

test('a single item is a card without image or summary when it has none', async () => {
  const t = await startPage({ duyurular: () => [{ date: '2026-01-02', title: 'Tek', summary: '', image: '', url: null }] });
  const items = [...t.$('duyuru').children];
  assert.equal(items.length, 1);
  assert.equal(items[0].className, 'one');
  assert.equal(items[0].querySelector('img'), null);
  assert.equal(items[0].querySelector('em'), null);
});

test('news failure gives the empty state; the retry button is disabled until its fetch redraws', async () => {
  const retry = deferred();
  let n = 0;
  const t = await startPage({ duyurular: () => (++n === 1 ? Promise.reject('ağ yok') : retry.promise) });
  assert.ok(t.$('duyuru').querySelector('.bosdurum'));
  assert.equal(t.$('btnDuyuruYenile').textContent, 'Yenile');
  t.click('btnDuyuruYenile');
  assert.equal(t.$('btnDuyuruYenile').disabled, true);
  retry.resolve([NEWS[1]]);
  await t.settle();
  assert.equal(t.$('duyuru').querySelector('.bosdurum'), null);
  assert.equal(t.$('duyuru').children[0].className, 'one');
  // A failure is never shown as an error.
  assert.equal(t.$('toast').className, 'toast');
});

test('online badge', async (ctx) => {
  const cases = [
    [{ online: 12, up: true }, 'Çevrimiçi · 12 oyuncu'],
    [{ online: 12, up: false }, null],
    [{ online: null, up: true }, null],
    [{ online: 0, up: null }, 'Çevrimiçi · 0 oyuncu'],
    [{ online: 12345 }, 'Çevrimiçi · 12345 oyuncu'],
    [null, null],
    ['rejected', null],
  ];
  for (const [reply, want] of cases) {
    await ctx.test(JSON.stringify(reply), async () => {
      const t = await startPage({ sunucu_durumu: () => (reply === 'rejected' ? Promise.reject('x') : reply) });
      assert.deepEqual(t.shell.last('sunucu_durumu').args, { site: 'https://tarvex.example', dil: 'tr' });
      if (want === null) {
        assert.equal(t.$('canli').hidden, true);
      } else {
        assert.equal(t.$('canli').hidden, false);
        assert.equal(t.$('canliYazi').textContent, want);
      }
    });
  }
});

test('a stale count hides a badge that was showing', async () => {
  let n = 0;
  const t = await startPage({ sunucu_durumu: () => (++n === 1 ? { online: 3, up: true } : { online: 3, up: false }) });
  assert.equal(t.$('canli').hidden, false);
  t.click(t.page.document.querySelector('.dil [data-dil="en"]'));
  await t.settle();
  assert.equal(t.$('canli').hidden, true);
});

test('a language switch asks the site again in the new language', async () => {
  const t = await startPage({ duyurular: (a) => [{ date: '2026-09-05', title: a.dil, summary: null, image: null, url: null }] });
  t.click(t.page.document.querySelector('#settings [data-dil="en"]'));
  await t.settle();
  assert.deepEqual(t.shell.last('duyurular').args, { site: 'https://tarvex.example', dil: 'en' });
  assert.deepEqual(t.shell.last('sunucu_durumu').args, { site: 'https://tarvex.example', dil: 'en' });
  assert.equal(t.$('duyuru').querySelector('b').textContent, 'en');
  assert.equal(t.$('duyuru').querySelector('time').textContent, 'Sep 05');
  assert.equal(t.$('duyuru').querySelector('u').textContent, 'Read more \u203A');
});

test('links open in the browser through disari_ac, resolved against the website', async (ctx) => {
  const cases = [
    ['https://tarvex.example/news/1', 'https://tarvex.example/news/1'],
    ['/news/3', 'https://tarvex.example/news/3'],
    ['https://discord.gg', 'https://discord.gg/'],
    ['mailto:gm@tarvex.example', null],
    ['file:///C:/Windows', null],
    ['javascript:alert(1)', null],
    ['#', null],
  ];
  const t = await startPage({ duyurular: () => NEWS });
  for (const [href, want] of cases) {
    await ctx.test(href, async () => {
      const a = t.page.document.createElement('a');
      a.setAttribute('href', href);
      a.appendChild(t.page.document.createElement('span'));
      t.$('duyuru').appendChild(a);
      const before = t.shell.count('disari_ac');
      const ev = new t.page.window.MouseEvent('click', { bubbles: true, cancelable: true });
      a.firstChild.dispatchEvent(ev);
      await t.settle();
      assert.equal(ev.defaultPrevented, true);
      if (want === null) assert.equal(t.shell.count('disari_ac'), before);
      else assert.deepEqual(t.shell.last('disari_ac').args, { url: want });
      a.remove();
    });
  }
  await ctx.test('a refusal shows an error toast', async () => {
    t.shell.on('disari_ac', () => { throw 'desteklenmeyen adres: x'; });
    t.click('bagSite');
    await t.settle();
    assert.deepEqual(t.shell.last('disari_ac').args, { url: 'https://tarvex.example/' });
    assert.equal(t.$('toast').textContent, 'desteklenmeyen adres: x');
    assert.equal(t.$('toast').className, 'toast on kotu');
  });
});

test('without a website a relative link is ignored', async () => {
  const { website, ...bare } = SHARD;
  void website;
  const t = await startPage({ preflight: withShard(bare) });
  t.page.evaluate(`disariAc('/guides')`);
  await t.settle();
  assert.equal(t.shell.count('disari_ac'), 0);
  t.click('bagDiscord');
  await t.settle();
  assert.deepEqual(t.shell.last('disari_ac').args, { url: 'https://discord.gg/tarvex' });
});

test('a news picture only from an address the page may show, its frame only once it loaded', async (ctx) => {
  const page = 'http://tarvex.localhost';
  const cases = [
    ['https://tarvex.example/a.png', null],
    ['http://tarvex.localhost:8080/a.png', null],
    [`${page}/resim/a.png`, `${page}/resim/a.png`],
    ['resim.png', `${page}/resim.png`],
    ['data:image/svg+xml;base64,PHN2Zy8+', 'data:image/svg+xml;base64,PHN2Zy8+'],
    ['data:text/html,<b>x</b>', null],
    ['javascript:alert(1)', null],
    ['http://[bad', null],
  ];
  for (const [image, want] of cases) {
    await ctx.test(image, async () => {
      const t = await startPage({ duyurular: () => [{ date: '2026-09-05', title: 'T', summary: null, image, url: null }] });
      const img = t.$('duyuru').querySelector('.one img');
      if (want === null) {
        assert.equal(img, null);
        return;
      }
      assert.equal(img.src, want);
      assert.equal(img.classList.contains('yuklu'), false, 'no frame before the picture has loaded');
      img.dispatchEvent(new t.page.window.Event('load'));
      assert.equal(img.classList.contains('yuklu'), true);
    });
  }
  await ctx.test('a picture that fails to load goes away', async () => {
    const t = await startPage({ duyurular: () => [{ date: '2026-09-05', title: 'T', summary: null, image: 'a.png', url: null }] });
    const img = t.$('duyuru').querySelector('.one img');
    img.dispatchEvent(new t.page.window.Event('error'));
    assert.equal(t.$('duyuru').querySelector('.one img'), null);
    assert.ok(t.$('duyuru').querySelector('.one .metin'));
  });
});
