'use strict';
// The page in Chromium at the window's 900x600 with a stand-in shell: the
// layout of its states (what jsdom cannot lay out), reduced motion, and no
// console error in any state. TARVEX_PAGE_SHOTS=<dir> keeps a screenshot of each.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, box, overlaps, inside, textContrast, STATUS, PREFLIGHT } = require('../support/browser');

let tarayici;
const acik = [];

test.before(async () => {
  tarayici = await startBrowser();
});

test.after(async () => {
  await tarayici.close();
});

async function ac(secenek) {
  const page = await tarayici.open(secenek);
  acik.push(page);
  return page;
}

// Ends a state: keeps its picture when asked, then no console error may have come.
async function bitir(page, ad) {
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, `${ad}.png`) });
  const hatalar = tarayici.errors.splice(0);
  await page.context().close();
  assert.deepEqual(hatalar, [], `console errors in ${ad}`);
}

const RESIM = `data:image/svg+xml;base64,${Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="78" height="78"><rect width="78" height="78" fill="#5a3a1c"/>'
  + '<circle cx="39" cy="44" r="18" fill="#e85a3a"/></svg>').toString('base64')}`;

const UZUN_OZET = 'Sezonun ilk haftasında zindanlar yeniden açılıyor; loncalar için yeni görevler, '
  + 'pazar yerinde yeni tüccarlar ve haftalık turnuvada dağıtılacak ödüllerin tam listesi duyuruda.';
const HABERLER = [
  { date: '2026-08-28T10:00:00Z', title: 'Yeni sezon başlıyor: zindanlar, loncalar ve haftalık turnuva ödülleri bir arada',
    summary: UZUN_OZET, image: RESIM, url: 'https://tarvex.example/news/1' },
  { date: '2026-08-28', title: 'Bakım çalışması tamamlandı; sunucular yeniden açıldı ve bütün karakterler yerinde, kayıp yok',
    summary: null, image: null, url: null },
  { date: '2026-08-21', title: 'Lonca savaşları için kayıtlar açıldı', summary: null, image: null, url: null },
  { date: '2026-08-14', title: 'Yaz etkinliği: Britain limanında balık tutma yarışması', summary: null, image: null, url: null },
];

function yanit(deger) {
  return { deger };
}

test('news: every item inside its column, never under the strip; dates on one line; the picture framed once loaded', async () => {
  for (const dil of ['tr', 'en']) {
    const page = await ac({ replies: { status: yanit({ ...STATUS, dil }), duyurular: yanit(HABERLER),
      sunucu_durumu: yanit({ online: 128, up: true }) } });
    await page.waitForSelector('#duyuru a.one img.yuklu');
    const img = await box(page, '#duyuru a.one img');
    assert.equal(Math.round(img.width), 78);
    assert.equal(Math.round(img.height), 78);

    const sol = await box(page, '.sol');
    const liste = await box(page, '#duyuru');
    const serit = await box(page, '.altserit');
    assert.ok(liste.bottom <= serit.top + 0.5, `${dil}: the list ends above the strip (${liste.bottom} > ${serit.top})`);
    const kaydirma = await page.$eval('#duyuru', (el) => ({
      tasar: el.scrollHeight > el.clientHeight + 1, cubuk: el.offsetWidth - el.clientWidth,
      yon: getComputedStyle(el).overflowY,
    }));
    if (kaydirma.tasar) {
      assert.equal(kaydirma.yon, 'auto', `${dil}: what does not fit scrolls`);
      assert.ok(kaydirma.cubuk > 0, `${dil}: with a visible scroll bar`);
    }

    const ogeler = await page.$$('#duyuru > a');
    assert.equal(ogeler.length, 4);
    for (let i = 0; i < ogeler.length; i++) {
      // Focusing an item (the keyboard's way to reach it) brings it into the list's view, never under the strip.
      await ogeler[i].focus();
      const oge = await box(page, `#duyuru > a:nth-child(${i + 1})`);
      const simdiki = await box(page, '#duyuru');
      assert.ok(inside(oge, simdiki), `${dil}: item ${i + 1} inside the list`);
      assert.ok(oge.left >= sol.left && oge.right <= sol.right, `${dil}: item ${i + 1} inside its column`);
      assert.ok(!overlaps(oge, serit), `${dil}: item ${i + 1} clear of the strip`);
      assert.equal(await page.$eval('.sol', (el) => el.scrollTop), 0, `${dil}: the column itself never scrolls`);
    }

    const tarihler = await page.$$eval('#duyuru time', (els) => els.map((el) => {
      const r = el.getBoundingClientRect();
      const b = el.nextElementSibling.getBoundingClientRect();
      return { yazi: el.textContent, satir: el.getClientRects().length, yukseklik: r.height,
        satirYuksekligi: parseFloat(getComputedStyle(el).lineHeight), sag: r.right, baslikSol: b.left, ayni: el.parentElement.classList.contains('kucuk') };
    }));
    for (const t of tarihler) {
      assert.equal(t.satir, 1, `${dil}: "${t.yazi}" is one box`);
      assert.ok(t.yukseklik < 1.5 * t.satirYuksekligi, `${dil}: "${t.yazi}" on one line (${t.yukseklik}px)`);
      if (t.ayni) assert.ok(t.sag <= t.baslikSol, `${dil}: "${t.yazi}" stands before its title`);
    }
    assert.equal(await page.$eval('#canli', (el) => el.hidden), false);
    await bitir(page, `haberler-${dil}`);
  }
});

test('a news picture that the policy would block gets no element and raises no policy error', async () => {
  const haberler = [{ ...HABERLER[0], image: 'https://tarvex.example/a.png' }, ...HABERLER.slice(1)];
  const page = await ac({ replies: { duyurular: yanit(haberler) } });
  await page.waitForSelector('#duyuru a.one');
  assert.equal(await page.$('#duyuru img'), null);
  await bitir(page, 'haber-resimsiz');
});

const UZUN_HATA = 'Oyun istemcisi başlatılamadı (C:/Users/oyuncu/AppData/Local/Tarvex/client/ClassicUO.exe): '
  + 'erişim engellendi; virüs koruması dosyayı karantinaya almış olabilir, izin verip yeniden deneyin';

async function toastGorunur(page) {
  await page.waitForFunction(() => getComputedStyle(document.getElementById('toast')).opacity === '1');
  return box(page, '#toast');
}

test('an error toast covers neither the main button nor the status line; the whole error stays readable', async () => {
  const page = await ac({ replies: { play: { hata: UZUN_HATA } } });
  // The check after the failed play is held, so the failure line stands.
  await page.evaluate(() => { window.__yanitlar.preflight = { bekle: true }; });
  await page.click('#btnPlay');
  const toast = await toastGorunur(page);
  assert.ok(toast.height > 40, 'a two-line error');
  assert.ok(inside(toast, { left: 0, top: 0, right: 900, bottom: 600 }), 'inside the window');
  for (const sel of ['#btnPlay', '#btnMenu', '#durumSatir', '#hesapMini']) {
    assert.ok(!overlaps(toast, await box(page, sel)), `the toast clear of ${sel}`);
  }
  // The line is cut at its width; its tooltip holds the whole text.
  await page.waitForFunction(() => document.getElementById('durumSatir').textContent.includes('başarısız'));
  const satir = await page.$eval('#durumSatir', (el) => ({ ip: el.dataset.ip, kesik: el.firstElementChild.scrollWidth > el.firstElementChild.clientWidth }));
  assert.ok(satir.kesik, 'the line is cut');
  assert.equal(satir.ip, `Başlatma başarısız · ${UZUN_HATA}`);
  await page.hover('#durumSatir');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('durumSatir'), '::after').opacity === '1');
  assert.equal(await page.$eval('#durumSatir', (el) => getComputedStyle(el, '::after').content), JSON.stringify(satir.ip));
  await bitir(page, 'hata-toast');
});

test('first run: the refusal wraps whole, and an error toast stays clear of the folder button', async () => {
  const ozet = 'Bu klasörde eksik dosyalar var: anim.mul, anim.idx, animdata.mul, cliloc.enu, texmaps.mul, '
    + 'texidx.mul, light.mul, lightidx.mul. Ultima Online Classic Client kurulumunun ana klasörünü seçin.';
  const page = await ac({ replies: { status: yanit({ ...STATUS, first_run: true, uo_dir: null }),
    set_uo_dir: yanit({ ok: false, summary: ozet, warnings: [] }) } });
  await page.evaluate(() => { window.__klasor = 'D:/Oyunlar'; });
  await page.click('#btnPick');
  await page.waitForFunction(() => document.getElementById('pickNote').textContent !== '');
  const not = await page.$eval('#pickNote', (el) => ({ tam: el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight + 1 }));
  assert.ok(not.tam, 'the whole refusal is shown');
  assert.ok(inside(await box(page, '#pickNote'), { left: 0, top: 0, right: 900, bottom: 600 }));
  await bitir(page, 'ilk-red');

  const page2 = await ac({ replies: { status: yanit({ ...STATUS, first_run: true, uo_dir: null }), set_uo_dir: { hata: UZUN_HATA } } });
  await page2.evaluate(() => { window.__klasor = 'D:/Oyunlar'; });
  await page2.click('#btnPick');
  const toast = await toastGorunur(page2);
  assert.ok(!overlaps(toast, await box(page2, '#btnPick')), 'the toast clear of the folder button');
  await bitir(page2, 'ilk-toast');
});

test('the gear: its tooltip shows on hover, and is gone while its menu is open', async () => {
  const page = await ac({});
  const ipucu = () => page.$eval('#btnMenu', (el) => {
    const s = getComputedStyle(el, '::after');
    const o = getComputedStyle(el, '::before');
    return { gorunur: s.display !== 'none' && s.opacity !== '0', ok: o.display !== 'none' && o.opacity !== '0' };
  });
  await page.hover('#btnMenu');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('btnMenu'), '::after').opacity === '1');
  await page.click('#btnMenu');
  await page.waitForSelector('#menu:not([hidden])');
  assert.deepEqual(await ipucu(), { gorunur: false, ok: false }, 'no tooltip under the open menu');
  const menu = await box(page, '#menu');
  assert.ok(inside(menu, { left: 0, top: 0, right: 900, bottom: 600 }));
  assert.ok(menu.bottom <= (await box(page, '.oynakutu')).top, 'the menu opens above the buttons');
  // Every entry can be hit where it is drawn: nothing lies over the menu.
  for (const id of ['mnDenetle', 'mnOnar', 'mnAyarlar']) {
    const r = await box(page, `#${id}`);
    const ust = await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, [(r.left + r.right) / 2, (r.top + r.bottom) / 2]);
    assert.equal(ust, id);
  }
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, 'menu.png') });
  await page.keyboard.press('Escape');
  await page.waitForSelector('#menu', { state: 'hidden' });
  assert.equal((await ipucu()).gorunur, true, 'back once the menu is closed');
  await bitir(page, 'menu-kapali');
});

// A fixed sequence in place of Math.random, so both kinds of spark are there.
async function kivilcimlar(page) {
  await page.evaluate(() => {
    let x = 7;
    Math.random = () => {
      x = (x * 48271) % 2147483647;
      return x / 2147483647;
    };
    kivilcimUret(30);
  });
  return page.$$eval('#kivilcim span', (els) => els.map((el) => ({
    yakin: el.classList.contains('yakin'), animasyon: el.getAnimations().length, opaklik: getComputedStyle(el).opacity,
  })));
}

test('with reduced motion no spark is animated or visible; without it every spark rises', async () => {
  const hareketli = await ac({});
  const hepsi = await kivilcimlar(hareketli);
  assert.equal(hepsi.length, 30);
  assert.ok(hepsi.some((s) => s.yakin) && hepsi.some((s) => !s.yakin), 'both kinds of spark');
  assert.ok(hepsi.every((s) => s.animasyon === 1));
  await bitir(hareketli, 'kivilcim');

  const sakin = await ac({ reducedMotion: 'reduce' });
  const duran = await kivilcimlar(sakin);
  assert.ok(duran.some((s) => s.yakin));
  for (const s of duran) assert.deepEqual({ animasyon: s.animasyon, opaklik: s.opaklik }, { animasyon: 0, opaklik: '0' });
  await bitir(sakin, 'kivilcim-sakin');
});

const SURUM = { version: '0.3.17', date: '2026-12-20T10:00:00Z', body: null };

test('the launcher download: a known length fills the bar, a piece without a length leaves it as it was', async () => {
  for (const reducedMotion of ['no-preference', 'reduce']) {
    const page = await ac({ reducedMotion, replies: { launcher_update_check: yanit(SURUM), launcher_update_apply: { bekle: true } } });
    await page.waitForFunction(() => document.getElementById('btnPlay').classList.contains('guncelle'));
    await page.click('#btnPlay');
    await page.waitForFunction(() => window.__cagrilar.includes('launcher_update_apply'));
    // The fill as drawn: its painted box against the line's, over a few frames.
    const oranlar = () => page.evaluate(async () => {
      const out = [];
      for (let i = 0; i < 12; i++) {
        await new Promise((r) => requestAnimationFrame(r));
        const fill = document.getElementById('barFill').getBoundingClientRect();
        const bar = document.getElementById('bar').getBoundingClientRect();
        out.push({ sol: (fill.left - bar.left) / bar.width, oran: fill.width / bar.width, gorunur: bar.width > 0 });
      }
      return out;
    });
    const duruyor = async (oran, ad) => {
      await page.waitForFunction((o) => {
        const f = document.getElementById('barFill').getBoundingClientRect();
        const b = document.getElementById('bar').getBoundingClientRect();
        return Math.abs(f.width / b.width - o) < 0.005;
      }, oran, { timeout: 3000 }).catch(() => {});
      for (const o of await oranlar()) {
        assert.ok(o.gorunur, `${reducedMotion}, ${ad}: the line shows`);
        assert.ok(Math.abs(o.sol) < 0.005 && Math.abs(o.oran - oran) < 0.005, `${reducedMotion}, ${ad}: the fill stands at ${oran} (${JSON.stringify(o)})`);
      }
    };
    await duruyor(0, 'before the first piece');
    await page.evaluate(() => window.__yay('launcher_update_progress', [30, 60]));
    await duruyor(0.5, 'half of a known length');
    for (const n of [45, 50, 70]) await page.evaluate((n) => window.__yay('launcher_update_progress', [n, null]), n);
    await page.waitForFunction(() => document.getElementById('durumSatir').textContent.endsWith(' · 70 B'));
    await duruyor(0.5, 'pieces without a length');
    await page.evaluate(() => window.__yay('launcher_update_progress', [60, 60]));
    await duruyor(1, 'the whole length');
    await bitir(page, `launcher-iniyor-${reducedMotion}`);
  }
});

test('after a language switch every drawn text of the sheet is in the new language', async () => {
  const page = await ac({});
  await page.click('#btnMenu');
  await page.click('#mnAyarlar');
  await page.waitForSelector('#settings:not([hidden])');
  assert.match(await page.textContent('#installInfo'), /^Kurulu sürüm: /);
  await page.click('.yanbtn[data-bolum="arayuz"]');
  await page.click('#settings button[data-dil="en"]');
  await page.click('.yanbtn[data-bolum="oyun"]');
  await page.waitForFunction(() => document.documentElement.lang === 'en');
  assert.match(await page.textContent('#installInfo'), /^Installed: Sep 10, 2026 \d\d:\d\d · client 1\.0\.0\n/);
  assert.equal(await page.textContent('#appVersion'), `Launcher ${STATUS.app_version}`);
  // The installation line keeps its two lines inside the sheet.
  assert.ok(inside(await box(page, '#installInfo'), await box(page, '.sheet-body')));
  await bitir(page, 'ayarlar-en');
});

const QR = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21 21"><rect width="21" height="21" fill="#fff"/>'
  + '<rect x="1" y="1" width="7" height="7"/></svg>';

test('the phone wizard: a stopped server shows neither its code nor its address', async () => {
  const page = await ac({ replies: {
    phone_start: yanit({ files: 3, svg: QR, total: 4096, url: 'http://192.168.1.20:41234/t/abc' }),
    phone_status: { bekle: true },
  } });
  await page.click('#btnMenu');
  await page.click('#mnAyarlar');
  await page.click('.yanbtn[data-bolum="telefon"]');
  await page.waitForSelector('#telQr svg');
  assert.equal(await page.textContent('#telAdres'), 'http://192.168.1.20:41234/t/abc');
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, 'telefon.png') });
  await page.waitForFunction(() => window.__cagrilar.includes('phone_status'));
  await page.evaluate(() => window.__coz('phone_status', { sent: 0, total: 4096, running: false, done: false, idle: 1801 }));
  await page.waitForFunction(() => document.getElementById('telDurum').classList.contains('kotu'));
  assert.match(await page.textContent('#telDurum'), /^Sunucu durdu/);
  assert.equal(await page.$('#telQr svg'), null);
  assert.equal(await page.textContent('#telAdres'), '');
  assert.equal(await page.$eval('#telQr', (el) => getComputedStyle(el).visibility), 'hidden');
  await bitir(page, 'telefon-durdu');
});

test('the subtitle keeps one form before and after the first status reply', async () => {
  const page = await ac({ ready: null, replies: { status: { bekle: true } } });
  await page.waitForFunction(() => window.__cagrilar.includes('status'));
  const once = await page.textContent('#shard');
  await page.evaluate((s) => window.__coz('status', s), { ...STATUS, dil: 'en' });
  await page.waitForSelector('#ana:not([hidden])');
  assert.equal(await page.textContent('#shard'), once);
  await bitir(page, 'altbaslik');
});

test('small texts stand at 4.5:1 or more against what is behind them', async () => {
  const page = await ac({ reducedMotion: 'reduce', replies: { duyurular: yanit(HABERLER), sunucu_durumu: yanit({ online: 7, up: true }) } });
  await page.waitForSelector('#duyuru a.one img.yuklu');
  const yazilar = ['#surumMini', '#shard', '#basDuyuru', '#basErisim', '#duyuru a.one time', '#duyuru a.kucuk time',
    '#duyuru a.one em', '#bagRehber em', '#canliYazi', '#hesapAd', '#durumSatir > span', '.dil button:not(.secili)'];
  for (const sel of yazilar) {
    const oran = await textContrast(page, sel);
    assert.ok(oran >= 4.5, `${sel}: ${oran.toFixed(2)}:1`);
  }
  await bitir(page, 'kontrast');

  const sayfa = await ac({ reducedMotion: 'reduce' });
  await sayfa.click('#btnMenu');
  await sayfa.click('#mnAyarlar');
  await sayfa.waitForSelector('#settings:not([hidden])');
  for (const sel of ['#appVersion', '#etUoDir', '#uoSummary', '#uoNot', '#installInfo', '#onarNot', '.yanbtn:not(.secili) span']) {
    const oran = await textContrast(sayfa, sel);
    assert.ok(oran >= 4.5, `${sel}: ${oran.toFixed(2)}:1`);
  }
  await bitir(sayfa, 'kontrast-ayarlar');
});

test('the other states draw without a console error', async () => {
  const durumlar = {
    'guncelleme-var': { preflight: yanit({ ...PREFLIGHT, up_to_date: false, bytes: 3758096384 }), update: { bekle: true } },
    'launcher-yeni': { launcher_update_check: yanit(SURUM) },
    'sunucuya-ulasilamadi': { preflight: { hata: 'indirilemedi: https://guncelleme.example/live/manifest.json' } },
    'ilk-acilis-en': { status: yanit({ ...STATUS, first_run: true, uo_dir: null, dil: 'en' }) },
    'launcher-basarisiz': { launcher_update_check: yanit(SURUM), launcher_update_apply: { hata: 'imza doğrulanamadı' } },
    'onarim-en': { status: yanit({ ...STATUS, dil: 'en' }), repair: yanit(3) },
  };
  for (const [ad, replies] of Object.entries(durumlar)) {
    const page = await ac({ replies });
    if (ad === 'guncelleme-var') {
      await page.waitForFunction(() => window.__cagrilar.includes('update'));
      await page.evaluate(() => window.__yay('progress', { phase: 'patch', label: 'p', done: 1048576, total: 3758096384 }));
      await page.waitForFunction(() => !document.getElementById('bar').hidden);
    }
    if (ad === 'launcher-basarisiz') {
      await page.waitForFunction(() => document.getElementById('btnPlay').classList.contains('guncelle'));
      await page.click('#btnPlay');
      await page.waitForFunction(() => document.getElementById('durumSatir').classList.contains('kotu'));
      const toast = await toastGorunur(page);
      assert.ok(!overlaps(toast, await box(page, '#btnPlay')));
    }
    if (ad === 'onarim-en') {
      await page.click('#btnMenu');
      await page.click('#mnOnar');
      await page.waitForFunction(() => document.getElementById('durumSatir').textContent === '3 files re-downloaded');
    }
    await bitir(page, ad);
  }
});

// Where a tooltip bubble is drawn, from its resolved position; the bubble
// takes pointer events for the measurement, so the element hit at a point of
// the bubble tells whether anything is drawn over it.
async function balonUstte(page, sel) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const s = getComputedStyle(el, '::after');
    const r = el.getBoundingClientRect();
    const m = new DOMMatrix(s.transform === 'none' ? undefined : s.transform);
    const left = r.left + el.clientLeft + parseFloat(s.left) + m.e;
    const top = r.top + el.clientTop + parseFloat(s.top) + m.f;
    const w = parseFloat(s.width);
    const h = parseFloat(s.height);
    const points = [[0.5, 0.5], [0.1, 0.2], [0.9, 0.2], [0.1, 0.8], [0.9, 0.8]]
      .map(([fx, fy]) => [left + fx * w, top + fy * h]);
    const over = points.map(([x, y]) => document.elementFromPoint(x, y)).filter((hit) => hit !== el);
    return { rect: { left, top, right: left + w, bottom: top + h }, over: over.map((o) => o && (o.id || o.className)) };
  }, sel);
}

test('every tooltip is drawn above everything around it and inside the window', async () => {
  const page = await ac({ replies: { preflight: { hata: `indirilemedi: ${'https://guncelleme.example/live/'.repeat(4)}manifest.json` } } });
  await page.addStyleTag({ content: '.ipucu:hover::after, .durum[data-ip]:hover::after { pointer-events: auto !important; transition: none !important; }' });
  await page.waitForFunction(() => document.getElementById('durumSatir').dataset.ip);
  for (const sel of ['#btnKucult', '#btnKapat', '#bagSite', '#bagDiscord', '#hesapMini', '#btnMenu', '#durumSatir']) {
    await page.hover(sel);
    await page.waitForFunction((s) => getComputedStyle(document.querySelector(s), '::after').opacity === '1', sel);
    const b = await balonUstte(page, sel);
    assert.deepEqual(b.over, [], `${sel}: nothing over its tooltip`);
    assert.ok(inside(b.rect, { left: 0, top: 0, right: 900, bottom: 600 }), `${sel}: tooltip inside the window`);
  }
  await bitir(page, 'ipuclari');
});
