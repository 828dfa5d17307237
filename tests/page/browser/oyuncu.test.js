'use strict';
// What a player meets in Chromium at 900x600 beyond the main road: a job run
// from the settings sheet, the keyboard over the sheet, the toast over it, the
// first-run refusal, focus rings, reduced motion and long news.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, box, overlaps, inside, decodePng, STATUS } = require('../support/browser');

let tarayici;

test.before(async () => {
  tarayici = await startBrowser();
});

test.after(async () => {
  await tarayici.close();
});

const PENCERE = { left: 0, top: 0, right: 900, bottom: 600 };

function yanit(deger) {
  return { deger };
}

// Ends a state: keeps its picture when asked, then no console error may have come.
async function bitir(page, ad) {
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, `${ad}.png`) });
  const hatalar = tarayici.errors.splice(0);
  await page.context().close();
  assert.deepEqual(hatalar, [], `console errors in ${ad}`);
}

async function ayarlariAc(page) {
  await page.click('#btnMenu');
  await page.click('#mnAyarlar');
  await page.waitForSelector('#settings:not([hidden])');
}

// Two frames: a change of style has been drawn (and any transition it starts is running).
function cizildi(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Whether `yazi` stands somewhere under `kok` where the player sees it: the
// innermost element holding exactly that text, inside the window, and the
// element found at its middle is that element or inside it.
function gorunur(page, kok, yazi) {
  return page.evaluate(([kok, yazi]) => {
    const adaylar = [...document.querySelectorAll(`${kok} *`)].filter((el) => el.textContent.trim() === yazi
      && ![...el.children].some((c) => c.textContent.trim() === yazi));
    return adaylar.some((el) => {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || r.left < 0 || r.top < 0 || r.right > 900 || r.bottom > 600) return false;
      const ust = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return Boolean(ust && el.contains(ust));
    });
  }, [kok, yazi]);
}

test('a job started in the settings sheet shows its progress and its result there, as long as the main screen does', async () => {
  const page = await tarayici.open({ replies: { repair: { bekle: true } } });
  await ayarlariAc(page);
  await page.click('#btnRepair');
  await page.waitForFunction(() => window.__cagrilar.includes('repair'));
  await page.evaluate(() => window.__yay('progress', { phase: 'patch', label: 'p', done: 1048576, total: 4194304 }));
  const ilerleme = await page.textContent('#durumSatir');
  assert.match(ilerleme, /^Dosyalar güncelleniyor · /);
  assert.ok(await gorunur(page, '#settings', ilerleme), `"${ilerleme}" is seen in the sheet`);
  const cubuk = await page.evaluate(() => {
    const bar = document.querySelector('#settings .serityol');
    if (!bar || bar.getClientRects().length === 0) return null;
    const r = bar.getBoundingClientRect();
    const f = bar.firstElementChild.getBoundingClientRect();
    const ust = document.elementFromPoint(r.left + f.width / 2, (r.top + r.bottom) / 2);
    return { oran: f.width / r.width, ustte: Boolean(ust && bar.contains(ust)), icinde: r.top >= 0 && r.bottom <= 600 };
  });
  assert.ok(cubuk, 'a progress line in the sheet');
  assert.ok(Math.abs(cubuk.oran - 0.25) < 0.02, `filled to a quarter (${cubuk.oran})`);
  assert.ok(cubuk.ustte && cubuk.icinde, 'and nothing over it');
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, 'ayarlar-onariliyor.png') });

  // The page's clock from here on, stopped, so the result's 5 s are run through, not waited for.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
  await page.evaluate(() => window.__coz('repair', 3));
  await page.waitForFunction(() => document.getElementById('durumSatir').textContent === '3 dosya yeniden indirildi');
  assert.ok(await gorunur(page, '#settings', '3 dosya yeniden indirildi'), 'the result is seen in the sheet');
  assert.equal(await page.$eval('#settings .serityol', (el) => el.getClientRects().length), 0, 'no progress line after the job');
  if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, 'ayarlar-onarildi.png') });
  // The result clears itself on the main screen, and in the sheet with it.
  await page.clock.runFor(4900);
  assert.ok(await gorunur(page, '#settings', '3 dosya yeniden indirildi'), 'still there before its 5 s');
  await page.clock.runFor(200);
  assert.equal(await page.textContent('#durumSatir'), '');
  assert.equal(await gorunur(page, '#settings', '3 dosya yeniden indirildi'), false);
  await bitir(page, 'ayarlar-is');
});

test('a failed job in the sheet: the failure line shows there and its tooltip, with the whole text, opens inside the window', async () => {
  const hata = 'Onarım yapılamadı: C:/Users/oyuncu/AppData/Local/Tarvex/client/gumpartLegacyMUL.uop okunamadı, disk dolu olabilir';
  const page = await tarayici.open({ reducedMotion: 'reduce', replies: { repair: { hata } } });
  await page.evaluate(() => { window.__yanitlar.preflight = { bekle: true }; });
  await ayarlariAc(page);
  await page.click('#btnRepair');
  await page.waitForFunction(() => document.getElementById('durumSatir').classList.contains('kotu'));
  const satir = await page.textContent('#durumSatir');
  const sheetSatir = await page.evaluate((yazi) => {
    const el = [...document.querySelectorAll('#settings .durum')].find((x) => x.textContent === yazi);
    return el && { ip: el.dataset.ip, id: el.id };
  }, satir);
  assert.ok(sheetSatir, 'the failure line in the sheet');
  assert.equal(sheetSatir.ip, satir);
  await page.hover(`#${sheetSatir.id}`);
  await page.waitForFunction((id) => getComputedStyle(document.getElementById(id), '::after').opacity === '1', sheetSatir.id);
  const balon = await page.evaluate((id) => {
    const el = document.getElementById(id);
    const s = getComputedStyle(el, '::after');
    const r = el.getBoundingClientRect();
    const left = r.left + parseFloat(s.left);
    const top = r.top + parseFloat(s.top);
    return { left, top, right: left + parseFloat(s.width), bottom: top + parseFloat(s.height), yazi: s.content };
  }, sheetSatir.id);
  assert.ok(inside(balon, PENCERE), `the tooltip inside the window (${JSON.stringify(balon)})`);
  assert.equal(balon.yazi, JSON.stringify(satir));
  await bitir(page, 'ayarlar-is-hata');
});

test('first run: nothing in the panel moves when a refusal appears, and the whole refusal is readable', async () => {
  const kisa = 'Bu klasörde eksik dosyalar var: anim.mul, anim.idx, animdata.mul, cliloc.enu, texmaps.mul, '
    + 'texidx.mul, light.mul, lightidx.mul. Ultima Online Classic Client kurulumunun ana klasörünü seçin.';
  for (const [dil, ozet] of [['tr', kisa], ['en', `${kisa} ${kisa}`]]) {
    const page = await tarayici.open({ replies: { status: yanit({ ...STATUS, first_run: true, uo_dir: null, dil }),
      set_uo_dir: yanit({ ok: false, summary: ozet, warnings: [] }) } });
    const yerler = async () => Object.fromEntries(await Promise.all(['#kurulumBaslik', '#kurulumMetin', '#btnPick']
      .map(async (s) => [s, await box(page, s)])));
    const once = await yerler();
    await page.evaluate(() => { window.__klasor = 'D:/Oyunlar'; });
    await page.click('#btnPick');
    await page.waitForFunction(() => document.getElementById('pickNote').textContent !== '');
    const sonra = await yerler();
    for (const s of Object.keys(once)) {
      assert.ok(Math.abs(sonra[s].top - once[s].top) < 0.5 && Math.abs(sonra[s].left - once[s].left) < 0.5,
        `${dil}: ${s} stays (${once[s].top} -> ${sonra[s].top})`);
    }
    // Every line of the note inside the window, nothing drawn over it.
    const satirlar = await page.evaluate(() => {
      const not = document.getElementById('pickNote');
      const aralik = document.createRange();
      aralik.selectNodeContents(not);
      return [...aralik.getClientRects()].map((r) => {
        const ust = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, ustte: ust === not };
      });
    });
    assert.ok(satirlar.length >= 3, `${dil}: a note of several lines (${satirlar.length})`);
    for (const r of satirlar) {
      assert.ok(inside(r, PENCERE), `${dil}: a line of the note inside the window`);
      assert.ok(r.ustte, `${dil}: nothing over a line of the note`);
    }
    await bitir(page, `ilk-red-yerinde-${dil}`);
  }
});

// The boxes of what the player may read or press in the sheet, as far as they
// are shown: controls and the QR code whole, texts line by line, each cut to
// the scroll box it stands in.
function sheetOgeleri(page) {
  return page.evaluate(() => {
    const sheet = document.getElementById('settings');
    const govde = sheet.querySelector('.sheet-body');
    const g = govde.getBoundingClientRect();
    const kutu = { left: g.left + govde.clientLeft, top: g.top + govde.clientTop };
    Object.assign(kutu, { right: kutu.left + govde.clientWidth, bottom: kutu.top + govde.clientHeight });
    const kes = (r, el) => {
      if (!govde.contains(el)) return r;
      const c = { left: Math.max(r.left, kutu.left), top: Math.max(r.top, kutu.top),
        right: Math.min(r.right, kutu.right), bottom: Math.min(r.bottom, kutu.bottom) };
      return c.right > c.left && c.bottom > c.top ? c : null;
    };
    const out = [];
    for (const el of sheet.querySelectorAll('button, input, .yolkutu, .qr:not(:empty)')) {
      if (el.getClientRects().length === 0) continue;
      const r = kes(el.getBoundingClientRect(), el);
      if (r) out.push({ ad: el.id || el.className, ...r });
    }
    const yuruyucu = document.createTreeWalker(sheet, NodeFilter.SHOW_TEXT);
    for (let n = yuruyucu.nextNode(); n; n = yuruyucu.nextNode()) {
      if (n.textContent.trim() === '') continue;
      const aralik = document.createRange();
      aralik.selectNodeContents(n);
      for (const rr of aralik.getClientRects()) {
        const r = kes(rr, n.parentElement);
        if (r) out.push({ ad: n.textContent.trim().slice(0, 30), ...r });
      }
    }
    return out;
  });
}

const UZUN_HATA = 'Oyun istemcisi başlatılamadı (C:/Users/oyuncu/AppData/Local/Tarvex/client/ClassicUO.exe): '
  + 'erişim engellendi; virüs koruması dosyayı karantinaya almış olabilir, izin verip yeniden deneyin';
const QR = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21 21"><rect width="21" height="21" fill="#fff"/>'
  + '<rect x="1" y="1" width="7" height="7"/></svg>';

// The sheet's scroll box and every line of text in it that the box cuts.
function sheetKutusu(page) {
  return page.evaluate(() => {
    const govde = document.querySelector('#settings .sheet-body');
    const g = govde.getBoundingClientRect();
    const top = g.top + govde.clientTop;
    const bottom = top + govde.clientHeight;
    const kesik = [];
    const yuruyucu = document.createTreeWalker(govde, NodeFilter.SHOW_TEXT);
    for (let n = yuruyucu.nextNode(); n; n = yuruyucu.nextNode()) {
      if (n.textContent.trim() === '') continue;
      const aralik = document.createRange();
      aralik.selectNodeContents(n);
      for (const r of aralik.getClientRects()) {
        if (r.bottom > top && r.top < bottom && (r.top < top - 0.5 || r.bottom > bottom + 0.5)) kesik.push(n.textContent.trim().slice(0, 30));
      }
    }
    return { yukseklik: g.height, cubuk: govde.offsetWidth - govde.clientWidth, kesik };
  });
}

test('over the settings sheet a toast covers nothing; the content keeps one height meanwhile and no line of it is cut', async () => {
  for (const dil of ['tr', 'en']) {
    for (const bolum of ['oyun', 'telefon']) {
      const ad = `${dil} ${bolum}`;
      const page = await tarayici.open({ reducedMotion: 'reduce', replies: { status: yanit({ ...STATUS, dil }), repair: { bekle: true },
        phone_start: yanit({ files: 3, svg: QR, total: 4096, url: 'http://192.168.1.20:41234/t/abc' }), phone_status: { bekle: true } } });
      await page.evaluate(() => { window.__yanitlar.preflight = { bekle: true }; });
      await ayarlariAc(page);
      await page.click('#btnRepair');
      await page.waitForFunction(() => window.__cagrilar.includes('repair'));
      if (bolum === 'telefon') {
        await page.click('.yanbtn[data-bolum="telefon"]');
        await page.waitForSelector('#telQr svg');
      }
      await cizildi(page);
      const once = await sheetKutusu(page);
      assert.deepEqual(once.kesik, [], `${ad}: no line cut before the toast`);
      await page.evaluate((h) => window.__reddet('repair', h), UZUN_HATA);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('toast')).opacity === '1');
      const toast = await box(page, '#toast');
      assert.ok(toast.height > 40, `${ad}: a toast of more than one line`);
      for (const kaydir of [0, 1, 0]) {
        await page.$eval('.sheet-body', (el, k) => { el.scrollTop = k ? el.scrollHeight : 0; }, kaydir);
        await cizildi(page);
        assert.deepEqual(await sheetKutusu(page), once, `${ad}: the content as it was, while the toast shows`);
        const ortulen = (await sheetOgeleri(page)).filter((r) => overlaps(r, toast)).map((r) => r.ad);
        assert.deepEqual(ortulen, [], `${ad}${kaydir ? ', scrolled to the end' : ''}: nothing under the toast`);
      }
      await bitir(page, `ayarlar-toast-yukseklik-${bolum}-${dil}`);
    }
  }
});

test('where the sheet content scrolls, its bar is thin and gold like the news list', async () => {
  const uzun = Array.from({ length: 24 }, (_, i) => `${i + 1}. satır: art.mul, cliloc.enu ve verdata.mul denetlendi`).join('\n');
  const page = await tarayici.open({ reducedMotion: 'reduce', replies: { status: yanit({ ...STATUS, uo_summary: uzun }),
    duyurular: yanit(UZUN_HABERLER) } });
  await page.waitForSelector('#duyuru a.one');
  // The news list's own bar, on a list made too short for its items.
  const haberCubugu = await page.$eval('#duyuru', (el) => {
    el.style.maxHeight = '60px';
    const w = el.offsetWidth - el.clientWidth;
    el.style.maxHeight = '';
    return w;
  });
  assert.ok(haberCubugu > 0);
  await ayarlariAc(page);
  const cubuk = await page.$eval('#settings .sheet-body', (el) => {
    const r = el.getBoundingClientRect();
    return { kayar: el.scrollHeight > el.clientHeight, genislik: el.offsetWidth - el.clientWidth, x: r.right - (el.offsetWidth - el.clientWidth), top: r.top, height: r.height };
  });
  assert.ok(cubuk.kayar, 'the content is taller than its box');
  assert.equal(cubuk.genislik, haberCubugu, 'as thin as the news list\'s bar');
  const resim = decodePng(await page.screenshot({ clip: { x: cubuk.x, y: cubuk.top, width: cubuk.genislik, height: cubuk.height } }));
  // The thumb: warm pixels (red well above blue), not the system's grey.
  const sicak = resim.pixels.filter(([r, , b]) => r - b >= 25 && r >= 60).length;
  assert.ok(sicak >= resim.pixels.length * 0.1, `a gold thumb (${sicak} of ${resim.pixels.length} pixels)`);
  await bitir(page, 'ayarlar-kaydirma');
});

test('while the sheet shows, the covered main screen takes neither focus nor keys; Tab goes round the sheet', async () => {
  const page = await tarayici.open({ replies: { play: yanit(null) } });
  await ayarlariAc(page);
  const odak = () => page.evaluate(() => {
    const el = document.activeElement;
    return { sheette: Boolean(el && document.getElementById('settings').contains(el)), ad: el ? el.id || el.className || el.localName : null };
  });
  const gorulen = new Set();
  for (const tus of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 16; i++) {
      await page.keyboard.press(tus);
      const o = await odak();
      assert.ok(o.sheette, `${tus} ${i + 1}: focus stays in the sheet (${o.ad})`);
      gorulen.add(o.ad);
    }
  }
  assert.ok(gorulen.has('btnClose') && gorulen.has('btnRepair'), [...gorulen].join(', '));
  // Typing and Enter reach nothing behind the sheet.
  await page.focus('.yanbtn[data-bolum="oyun"]');
  await page.keyboard.type('gizli');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Space');
  assert.deepEqual(await page.evaluate(() => window.__cagrilar.filter((c) => ['play', 'set_account', 'update'].includes(c))), []);
  assert.equal(await page.$eval('#hesapGiris', (el) => el.value), STATUS.account);

  // Escape closes the sheet as before; then the main screen has the keyboard again.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#settings', { state: 'hidden' });
  let anaEkranda = false;
  for (let i = 0; i < 4 && !anaEkranda; i++) {
    await page.keyboard.press('Tab');
    anaEkranda = await page.evaluate(() => Boolean(document.activeElement && document.querySelector('main.stage').contains(document.activeElement)));
  }
  assert.ok(anaEkranda, 'Tab reaches the main screen once the sheet is closed');
  await page.focus('#btnPlay');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__cagrilar.includes('play'));
  await bitir(page, 'ayarlar-klavye');
});

// What focusing an element changes on the screen: a picture of the region
// around it, before and after, and per side of the element's box whether the
// ring is there: at least two pixels changed across the band, along most of the side.
async function halka(page, sel, { disari = 6, iceri = 6, pay = 40 } = {}) {
  const r = await box(page, sel);
  const clip = { x: Math.max(0, Math.floor(r.left - pay)), y: Math.max(0, Math.floor(r.top - pay)) };
  clip.width = Math.min(900, Math.ceil(r.right + pay)) - clip.x;
  clip.height = Math.min(600, Math.ceil(r.bottom + pay)) - clip.y;
  await page.mouse.move(899, 599);
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await cizildi(page);
  const once = decodePng(await page.screenshot({ clip }));
  // A key first, so the browser marks the focus as the keyboard's.
  await page.keyboard.press('Shift');
  await page.focus(sel);
  assert.ok(await page.$eval(sel, (el) => el.matches(':focus-visible')), `${sel} shows keyboard focus`);
  await cizildi(page);
  const sonra = decodePng(await page.screenshot({ clip }));
  const degisti = (x, y) => {
    const px = Math.round(x) - clip.x;
    const py = Math.round(y) - clip.y;
    if (px < 0 || py < 0 || px >= once.width || py >= once.height) return false;
    const a = once.pixels[py * once.width + px];
    const b = sonra.pixels[py * once.width + px];
    return Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 24;
  };
  const kenar = (boy, nokta) => {
    let var_ = 0;
    let hepsi = 0;
    for (let t = 8; t <= boy - 8; t++, hepsi++) {
      let derin = 0;
      for (let d = -disari; d <= iceri; d++) if (nokta(t, d)) derin++;
      if (derin >= 2) var_++;
    }
    return hepsi ? var_ / hepsi : 0;
  };
  const w = r.right - r.left;
  const h = r.bottom - r.top;
  const taraflar = {
    ust: kenar(w, (t, d) => degisti(r.left + t, r.top + d)),
    alt: kenar(w, (t, d) => degisti(r.left + t, r.bottom - 1 - d)),
    sol: kenar(h, (t, d) => degisti(r.left + d, r.top + t)),
    sag: kenar(h, (t, d) => degisti(r.right - 1 - d, r.top + t)),
  };
  // Changes farther out than the ring's band, and the colours of those within it.
  let uzak = 0;
  let bantta = 0;
  let altin = 0;
  for (let y = 0; y < once.height; y++) {
    for (let x = 0; x < once.width; x++) {
      const gx = x + clip.x;
      const gy = y + clip.y;
      if (!degisti(gx, gy)) continue;
      const icinde = gx >= r.left - disari && gx <= r.right + disari && gy >= r.top - disari && gy <= r.bottom + disari;
      const derinde = gx >= r.left + iceri && gx <= r.right - 1 - iceri && gy >= r.top + iceri && gy <= r.bottom - 1 - iceri;
      if (!icinde) uzak++;
      else if (!derinde) {
        bantta++;
        const [pr, pg, pb] = sonra.pixels[y * once.width + x];
        if (Math.abs(pr - ALTIN[0]) + Math.abs(pg - ALTIN[1]) + Math.abs(pb - ALTIN[2]) <= 40) altin++;
      }
    }
  }
  return { taraflar, uzak, altin: bantta ? altin / bantta : 0 };
}

// The focus colour, --altin.
const ALTIN = [212, 165, 116];

function altinHalka(sonuc, ad) {
  tamHalka(sonuc, ad);
  assert.ok(sonuc.altin >= 0.6, `${ad}: the ring is gold (${sonuc.altin.toFixed(2)} of its pixels)`);
}

function tamHalka(sonuc, ad) {
  for (const [taraf, oran] of Object.entries(sonuc.taraflar)) assert.ok(oran >= 0.8, `${ad}: ring on the ${taraf} side (${oran.toFixed(2)})`);
  assert.equal(sonuc.uzak, 0, `${ad}: nothing drawn away from the control`);
}

const RESIM = `data:image/svg+xml;base64,${Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="78" height="78"><rect width="78" height="78" fill="#5a3a1c"/>'
  + '<circle cx="39" cy="44" r="18" fill="#e85a3a"/></svg>').toString('base64')}`;
const UZUN_BASLIK = 'Yeni sezon başlıyor: zindanlar, loncalar ve haftalık turnuva ödülleri bir arada; '
  + 'bütün ayrıntılar, takvim ve kayıt koşulları bu duyuruda, hafta sonu büyük açılışla birlikte';
const UZUN_OZET = 'Sezonun ilk haftasında zindanlar yeniden açılıyor; loncalar için yeni görevler, '
  + 'pazar yerinde yeni tüccarlar ve haftalık turnuvada dağıtılacak ödüllerin tam listesi duyuruda. '
  + 'Ayrıca yeni haritalar, yeni yaratıklar ve Britain limanında her akşam kurulan pazar seni bekliyor.';
const UZUN_HABERLER = [
  { date: '2026-08-28T10:00:00Z', title: UZUN_BASLIK, summary: UZUN_OZET, image: RESIM, url: 'https://tarvex.example/news/1' },
  { date: '2026-08-28', title: 'Bakım çalışması tamamlandı; sunucular yeniden açıldı ve bütün karakterler yerinde, kayıp yok, teşekkürler',
    summary: null, image: null, url: null },
  { date: '2026-08-21', title: 'Lonca savaşları için kayıtlar açıldı: her lonca en çok on iki savaşçıyla katılabilir, kayıtlar cuma akşamı kapanıyor',
    summary: null, image: null, url: null },
  { date: '2026-08-14', title: 'Yaz etkinliği: Britain limanında balık tutma yarışması, en büyük balığı tutan oyuncuya nadir bir olta',
    summary: null, image: null, url: null },
];

test('every control shows a whole gold focus ring around itself alone, the gold language button with a dark inner edge', async () => {
  for (const dil of ['tr', 'en']) {
    const page = await tarayici.open({ reducedMotion: 'reduce', replies: { status: yanit({ ...STATUS, dil }),
      duyurular: yanit(UZUN_HABERLER), phone_start: yanit({ files: 3, svg: QR, total: 4096, url: 'http://192.168.1.20:41234/t/abc' }),
      phone_status: { bekle: true } } });
    await page.waitForSelector('#duyuru a.one img.yuklu');
    // Whole rings of the box alone: none frames a hidden tooltip (web site, Discord, gear, account).
    for (const sel of ['#btnPlay', '#btnMenu', '#bagRehber', '#bagKural', '#btnDegistir', '#bagSite', '#bagDiscord']) {
      altinHalka(await halka(page, sel), `${dil} ${sel}`);
    }
    // The news items stand in the list's scroll box, at its edges.
    for (let i = 1; i <= 4; i++) altinHalka(await halka(page, `#duyuru > a:nth-child(${i})`, { pay: 8 }), `${dil} news item ${i}`);
    const baska = dil === 'tr' ? 'en' : 'tr';
    altinHalka(await halka(page, `.dil button[data-dil="${baska}"]`, { disari: 0, pay: 10 }), `${dil} title bar ${baska}`);
    // Gold on gold would not show: the selected button's ring is seen by its dark inner edge.
    tamHalka(await halka(page, `.dil button[data-dil="${dil}"]`, { disari: 0, pay: 10 }), `${dil} title bar ${dil}`);
    await page.click('#btnMenu');
    await page.waitForSelector('#menu:not([hidden])');
    for (const sel of ['#mnDenetle', '#mnOnar', '#mnAyarlar']) altinHalka(await halka(page, sel, { pay: 12 }), `${dil} ${sel}`);
    await page.click('#mnAyarlar');
    await page.waitForSelector('#settings:not([hidden])');
    for (const sel of ['#btnClose', '.yanbtn[data-bolum="oyun"]', '.yanbtn[data-bolum="telefon"]', '#btnPick2', '#btnRepair']) {
      altinHalka(await halka(page, sel, { pay: 12 }), `${dil} ${sel}`);
    }
    await page.click('.yanbtn[data-bolum="arayuz"]');
    for (const kod of ['tr', 'en']) altinHalka(await halka(page, `#settings .btn[data-dil="${kod}"]`, { pay: 12 }), `${dil} sheet ${kod}`);
    await page.click('.yanbtn[data-bolum="telefon"]');
    await page.waitForSelector('#telQr svg');
    altinHalka(await halka(page, '#btnTelYenile', { pay: 12 }), `${dil} #btnTelYenile`);
    await bitir(page, `odak-altin-${dil}`);
  }
});

test('closing the settings sheet or the account editor gives focus back to the control that opened it', async () => {
  const page = await tarayici.open({ replies: { set_account: yanit(null) } });
  // After a drawn frame: a hidden element loses its focus only at the next update.
  const odak = async () => {
    await cizildi(page);
    return page.evaluate(() => {
      const el = document.activeElement;
      return { id: el ? el.id || el.localName : null, halka: Boolean(el && el.matches(':focus-visible')) };
    });
  };
  // By keyboard: the gear, its menu, the sheet, Escape.
  await page.keyboard.press('Shift');
  await page.focus('#btnMenu');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#menu:not([hidden])');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
  assert.equal((await odak()).id, 'mnAyarlar');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#settings:not([hidden])');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#settings', { state: 'hidden' });
  assert.deepEqual(await odak(), { id: 'btnMenu', halka: true }, 'Escape: back on the gear, with its ring');
  await page.keyboard.press('Shift+Tab');
  assert.equal((await odak()).id, 'btnPlay', 'and the keyboard goes on from there');
  // By mouse: the close button.
  await ayarlariAc(page);
  await page.click('#btnClose');
  await page.waitForSelector('#settings', { state: 'hidden' });
  assert.equal((await odak()).id, 'btnMenu', 'the close button: back on the gear');
  // The account editor, by Enter in its field and by its button.
  for (const bitis of ['Enter', 'btnTamam']) {
    await page.click('#btnDegistir');
    await page.waitForSelector('#hesapGiris:focus');
    await page.fill('#hesapGiris', `kahraman-${bitis}`);
    if (bitis === 'Enter') await page.keyboard.press('Enter');
    else await page.click('#btnTamam');
    await page.waitForFunction((ad) => document.getElementById('hesapAd').textContent === ad, `kahraman-${bitis}`);
    assert.equal((await odak()).id, 'btnDegistir', `${bitis}: back on the account button`);
  }
  await page.keyboard.press('Shift+Tab');
  assert.notEqual((await odak()).id, 'body');
  await bitir(page, 'odak-geri');
});

test('with reduced motion nothing transitions: tooltips, buttons, the progress fill, the toast', async () => {
  const gecisler = (page) => page.evaluate(() => document.getAnimations().map((a) => a.transitionProperty || a.animationName));
  for (const hareket of ['no-preference', 'reduce']) {
    const page = await tarayici.open({ reducedMotion: hareket,
      replies: { preflight: yanit({ bytes: 4096, cuo_bytes: 0, up_to_date: false, shard: null }), update: { bekle: true } } });
    await page.waitForFunction(() => window.__cagrilar.includes('update'));
    const goruldu = {};
    await page.hover('#bagSite');
    await cizildi(page);
    goruldu.ipucu = await gecisler(page);
    await page.evaluate(() => window.__yay('progress', { phase: 'patch', label: 'p', done: 1, total: 4 }));
    await cizildi(page);
    await page.evaluate(() => window.__yay('progress', { phase: 'patch', label: 'p', done: 3, total: 4 }));
    await cizildi(page);
    goruldu.dolgu = await gecisler(page);
    await page.evaluate((h) => { window.__yanitlar.preflight = { bekle: true }; window.__reddet('update', h); }, UZUN_HATA);
    await page.waitForFunction(() => document.getElementById('toast').classList.contains('on'));
    await cizildi(page);
    goruldu.toast = await gecisler(page);
    await page.hover('#bagRehber');
    await cizildi(page);
    goruldu.kart = await gecisler(page);
    if (hareket === 'reduce') {
      assert.deepEqual(goruldu, { ipucu: [], dolgu: [], toast: [], kart: [] });
    } else {
      // The same steps do move without the preference, so the check above sees something real.
      assert.ok(goruldu.ipucu.includes('opacity') && goruldu.ipucu.includes('transform'), JSON.stringify(goruldu));
      assert.ok(goruldu.dolgu.includes('width'), JSON.stringify(goruldu));
      assert.ok(goruldu.toast.includes('opacity') && goruldu.kart.includes('background-color'), JSON.stringify(goruldu));
    }
    await bitir(page, `gecis-${hareket}`);
  }
});

// The lines a clamped text shows: its box's height in lines of its own height.
function satirlar(page, sel) {
  return page.$eval(sel, (el) => ({
    satir: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
    kesik: el.scrollHeight > el.clientHeight + 1,
  }));
}

const KISA_BASLIK = 'Lonca savaşları için kayıtlar açıldı';

test('the card shows three summary lines under a one-line title and two under a wrapped one; card and three lines always fit', async () => {
  for (const dil of ['tr', 'en']) {
    for (const [baslik, baslikSatir, ozetSatir] of [[KISA_BASLIK, 1, 3], [UZUN_BASLIK, 2, 2]]) {
      const haberler = [{ ...UZUN_HABERLER[0], title: baslik }, ...UZUN_HABERLER.slice(1)];
      const ad = `${dil}, ${baslikSatir}-line title`;
      const page = await tarayici.open({ replies: { status: yanit({ ...STATUS, dil }), duyurular: yanit(haberler) } });
      await page.waitForSelector('#duyuru a.one img.yuklu');
      await cizildi(page);
      assert.deepEqual(await satirlar(page, '#duyuru a.one b'), { satir: baslikSatir, kesik: baslikSatir === 2 }, `${ad}: the title`);
      assert.deepEqual(await satirlar(page, '#duyuru a.one em'), { satir: ozetSatir, kesik: true }, `${ad}: the summary`);
      const liste = await page.$eval('#duyuru', (el) => {
        const r = el.getBoundingClientRect();
        return { kaymaz: el.scrollHeight <= el.clientHeight, top: r.top + el.clientTop, left: r.left + el.clientLeft,
          bottom: r.top + el.clientTop + el.clientHeight, right: r.left + el.clientLeft + el.clientWidth };
      });
      assert.ok(liste.kaymaz, `${ad}: nothing to scroll`);
      const ogeler = await page.$$eval('#duyuru > a', (els) => els.map((el) => {
        const r = el.getBoundingClientRect();
        const ust = document.elementFromPoint((r.left + r.right) / 2, r.bottom - 3);
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, ustte: Boolean(ust && el.contains(ust)) };
      }));
      assert.equal(ogeler.length, 4);
      ogeler.forEach((o, i) => {
        assert.ok(inside(o, liste), `${ad}: item ${i + 1} whole inside the list`);
        assert.ok(o.ustte, `${ad}: the bottom of item ${i + 1} is seen`);
      });
      // The card: its date, its title and summary, and its "more" line all inside it.
      const kart = await page.$eval('#duyuru a.one', (a) => {
        const r = a.getBoundingClientRect();
        return Object.fromEntries(['time', 'b', 'em', 'u'].map((s) => {
          const b = a.querySelector(s).getBoundingClientRect();
          return [s, b.top >= r.top && b.bottom <= r.bottom];
        }));
      });
      assert.deepEqual(kart, { time: true, b: true, em: true, u: true }, `${ad}: the card's parts inside it`);
      await bitir(page, `haberler-${baslikSatir}-${dil}`);
    }
  }
});

// The element outside the news list that shows `yazi` whole, opaque: the bubble.
function balon(page, yazi) {
  return page.evaluate((yazi) => {
    const el = [...document.body.querySelectorAll('*')].find((x) => !x.closest('#duyuru') && x.textContent === yazi
      && getComputedStyle(x).opacity === '1' && x.getClientRects().length > 0);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    const eski = el.style.pointerEvents;
    el.style.pointerEvents = 'auto';
    const noktalar = [[0.5, 0.5], [0.05, 0.1], [0.95, 0.1], [0.05, 0.9], [0.95, 0.9]];
    const ustunde = noktalar.map(([fx, fy]) => document.elementFromPoint(r.left + fx * r.width, r.top + fy * r.height))
      .filter((hit) => !(hit && (hit === el || el.contains(hit)))).map((hit) => hit && (hit.id || hit.className || hit.localName));
    el.style.pointerEvents = eski;
    const aralik = document.createRange();
    aralik.selectNodeContents(el);
    const tam = [...aralik.getClientRects()].every((t) => t.left >= r.left && t.right <= r.right && t.top >= r.top && t.bottom <= r.bottom);
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, ustunde, tam,
      zemin: getComputedStyle(el).backgroundColor };
  }, yazi);
}

test('the cut title and summary of the card open whole in the page bubble, which the news column does not cut', async () => {
  for (const dil of ['tr', 'en']) {
    // A summary whose bubble reaches past the end of the news list.
    const ozet = `${UZUN_OZET} ${UZUN_OZET}`;
    const haberler = [{ ...UZUN_HABERLER[0], summary: ozet }, ...UZUN_HABERLER.slice(1)];
    const page = await tarayici.open({ reducedMotion: 'reduce', replies: { status: yanit({ ...STATUS, dil }), duyurular: yanit(haberler) } });
    await page.waitForSelector('#duyuru a.one img.yuklu');
    assert.deepEqual(await page.$$eval('[title]', (els) => els.map((el) => el.localName)), [], `${dil}: no system tooltip`);
    const ipucuZemin = await page.$eval('#bagSite', (el) => getComputedStyle(el, '::after').backgroundColor);
    const liste = await box(page, '#duyuru');
    for (const [sel, tam] of [['#duyuru a.one b', UZUN_BASLIK], ['#duyuru a.one em', ozet]]) {
      assert.equal(await balon(page, tam), null, `${dil}: no bubble before the pointer comes`);
      await page.hover(sel);
      await page.waitForFunction((t) => [...document.body.querySelectorAll('*')].some((x) => !x.closest('#duyuru')
        && x.textContent === t && getComputedStyle(x).opacity === '1'), tam);
      const b = await balon(page, tam);
      assert.ok(inside(b, PENCERE), `${dil} ${sel}: the bubble inside the window (${JSON.stringify(b)})`);
      assert.deepEqual(b.ustunde, [], `${dil} ${sel}: nothing over the bubble`);
      assert.ok(b.tam, `${dil} ${sel}: every line of the text inside the bubble`);
      if (tam === ozet) assert.ok(!inside(b, liste), `${dil} ${sel}: it reaches past the news list (${JSON.stringify(b)})`);
      assert.ok(!overlaps(b, await box(page, sel)), `${dil} ${sel}: it leaves the text it explains free`);
      assert.equal(b.zemin, ipucuZemin, `${dil} ${sel}: drawn like the page's tooltips`);
      if (process.env.TARVEX_PAGE_SHOTS) await page.screenshot({ path: path.join(process.env.TARVEX_PAGE_SHOTS, `haber-balon-${dil}-${sel.slice(-1)}.png`) });
      await page.mouse.move(899, 599);
      await page.waitForFunction((t) => ![...document.body.querySelectorAll('*')].some((x) => !x.closest('#duyuru')
        && x.textContent === t && getComputedStyle(x).opacity === '1'), tam);
    }
    // A text shown whole needs no bubble.
    await page.hover('#duyuru a.one time');
    await cizildi(page);
    assert.equal(await balon(page, await page.textContent('#duyuru a.one time')), null);
    await bitir(page, `haber-balon-${dil}`);
  }
});

test('the sheet opens on the folder in use, also after a refused change', async () => {
  const red = 'Bu klasörde eksik dosyalar var: anim.mul, cliloc.enu. Ultima Online Classic Client kurulumunun ana klasörünü seçin.';
  const page = await tarayici.open({ replies: { set_uo_dir: yanit({ ok: false, summary: red, warnings: [] }) } });
  const ozet = () => page.$eval('#uoSummary', (el) => ({ yazi: el.textContent, renk: getComputedStyle(el).color }));
  const KOTU = 'rgb(224, 122, 106)';
  await ayarlariAc(page);
  const kullanilan = await ozet();
  assert.equal(kullanilan.yazi, STATUS.uo_summary);
  assert.notEqual(kullanilan.renk, KOTU);
  await page.evaluate(() => { window.__klasor = 'D:/Baska'; });
  await page.click('#btnPick2');
  await page.waitForFunction((r) => document.getElementById('uoSummary').textContent === r, red);
  assert.equal((await ozet()).renk, KOTU, 'the refusal shows in red while the sheet stays open');
  for (const kapat of [() => page.keyboard.press('Escape'), () => page.click('#btnClose')]) {
    await kapat();
    await page.waitForSelector('#settings', { state: 'hidden' });
    await ayarlariAc(page);
    assert.equal(await page.textContent('#uoDir'), STATUS.uo_dir);
    assert.ok(await gorunur(page, '#settings', STATUS.uo_summary), 'the summary of the folder in use is seen');
    assert.deepEqual(await ozet(), kullanilan);
    // Refused again for the next round.
    await page.click('#btnPick2');
    await page.waitForFunction((r) => document.getElementById('uoSummary').textContent === r, red);
  }
  await bitir(page, 'ayarlar-klasor');
});
