'use strict';
// The page's behaviour: start-up, status line and main button, news and links,
// the launcher's own update, the gear menu, the settings sheet and the phone
// wizard. Shares the global scope with dil.js, which is loaded first.

// ---- page state ------------------------------------------------------------

let busy = false;
let shard = null;
// The last status reply, for the texts drawn from it.
let sonDurum = null;
let sonHal = { tip: 'hazirlaniyor' };
let guncellemeBekliyor = false;
let bekleyenSurum = '';
let kuruluyor = false;
let calisanIs = null;
let denetleniyor = false;

// Repair checks the installed files first and reports that as phase "patch"
// counting files; its update run begins with "manifest". Until then the
// counter is a file count, not bytes.
let onarimDenetimi = false;
// A check by hand is one check from the launcher feed to the game's reply.
let elleDenetim = false;

let toastSaati = null;
let halSaati = null;
let denetimSaati = null;

const OYUN_BOSTA = new Set(['guncel', 'hazir', 'oyun', 'onarim', 'guncellemeVar']);
const GECICI = new Set(['guncel', 'hazir', 'oyun', 'onarim']);
const GECICI_SURE = 5000;
const CUBUKLU = new Set(['iniyor', 'launcherIniyor', 'launcherKuruluyor']);
// A play's line and a job's failure line stand through the check that follows
// them; the check's answer replaces them.
const DENETIMDE_KALIR = new Set(['denetleniyor', 'oyun', 'basarisiz']);
const IS_ETIKET = { update: 'dgGuncelleniyor', play: 'dgBaslatiliyor', repair: 'dgOnariliyor' };
const DENETIM_ARALIK = 60 * 60 * 1000;
const TOAST_SURE = 3000;
const TOAST_HATA_SURE = 7000;
// The news bubble: its distance from the text it explains and from the window's edges.
const BALON_ARA = 9;
const BALON_KENAR = 8;

// Phone wizard.
let telHal = null;
let telSaat = null;
let telSonBitti = false;
let telAciliyor = false;
// Bumped whenever the shown server changes, so a late poll of an old server is dropped.
let telNesil = 0;
const TEL_YENILE = 30;
const TEL_SORU_ARALIK = 500;

// ---- shell -----------------------------------------------------------------

function bul(id) {
  return document.getElementById(id);
}

function kabuk() {
  return window.tarvexShell;
}

// A command call; a missing shell or a throwing call becomes a rejection.
function cagir(ad, args) {
  return Promise.resolve().then(() => kabuk().core.invoke(ad, args || {}));
}

function dinle(olay, isleyici) {
  return Promise.resolve().then(() => kabuk().core.listen(olay, isleyici));
}

// The native side rejects with the error's text; show it unchanged.
function hataMetni(e) {
  if (typeof e === 'string') return e;
  if (e === null || e === undefined) return '';
  if (typeof e.message === 'string') return e.message;
  return String(e);
}

function sayi(x) {
  const n = Number(x);
  return Number.isFinite(n) ? n : 0;
}

function birlestir(a, b) {
  return b ? `${a} · ${b}` : a;
}

// ---- size, toast -----------------------------------------------------------

function human(n) {
  let v = sayi(n);
  const birimler = ['B', 'KB', 'MB', 'GB'];
  let i = 0;
  while (v >= 1024 && i < 3) {
    v /= 1024;
    i++;
  }
  // toFixed rounds halves up on the exact value; the decimal test comes before rounding.
  const yazi = i > 0 && v < 10 ? v.toFixed(1) : v.toFixed(0);
  return `${yazi} ${birimler[i]}`;
}

function toast(msg, kotu) {
  const t = bul('toast');
  if (!t) return;
  t.textContent = msg === null || msg === undefined ? '' : String(msg);
  t.className = kotu ? 'toast on kotu' : 'toast on';
  clearTimeout(toastSaati);
  toastSaati = setTimeout(() => {
    toastSaati = null;
    t.className = 'toast';
  }, kotu ? TOAST_HATA_SURE : TOAST_SURE);
}

// ---- status line -----------------------------------------------------------

function hal(tip, veri) {
  if (guncellemeBekliyor && OYUN_BOSTA.has(tip)) {
    tip = 'launcherYeni';
    veri = { surum: bekleyenSurum };
  }
  sonHal = Object.assign({}, veri, { tip });
  halYaz();
}

function halMetin(h) {
  switch (h.tip) {
    case 'denetleniyor': return [metin('denetleniyor'), ''];
    case 'guncel': return [metin('guncel'), 'bitti'];
    case 'guncellemeVar': return [birlestir(metin('guncellemeVar'), metin('inecek', human(h.bytes))), 'indir'];
    case 'iniyor': {
      if (h.dosyalarGuncel) return [metin('dosyalarGuncel'), 'indir'];
      const faz = h.faz === null || h.faz === undefined ? '' : String(h.faz);
      return [birlestir(metin('faz_' + faz) || faz, h.sag), 'indir'];
    }
    case 'oyun': return [metin('iyiOyunlar'), 'bitti'];
    case 'hazir': return [metin('oynamayaHazir'), 'bitti'];
    case 'onarim': return [sayi(h.adet) !== 0 ? metin('onarimDosya', h.adet) : metin('onarimTemiz'), 'bitti'];
    case 'launcherYeni': return [birlestir(metin('launcherYeni'), metin('launcherYeniNot', h.surum)), 'yeni'];
    case 'launcherIniyor': return [birlestir(metin('launcherGuncelleniyor'), h.sag), 'indir'];
    case 'launcherKuruluyor': return [metin('launcherKuruluyor'), 'indir'];
    case 'hata': return [birlestir(metin('ulasilamadi'), h.mesaj), 'kotu'];
    case 'basarisiz': return [birlestir(metin('basarisiz', metin(h.isAnahtar)), h.mesaj), 'kotu'];
    default: return ['', ''];
  }
}

// The settings sheet repeats the status line and the progress line in its head.
const DURUM_SATIRLARI = ['durumSatir', 'ayarDurum'];
const CUBUKLAR = [['bar', 'barFill'], ['ayarBar', 'ayarBarFill']];

function halYaz() {
  const [yazi, sinif] = halMetin(sonHal);
  for (const id of DURUM_SATIRLARI) {
    const satir = bul(id);
    if (!satir) continue;
    // The line is one line cut at its width; an error's whole text is its tooltip.
    const ic = document.createElement('span');
    ic.textContent = yazi;
    satir.replaceChildren(ic);
    satir.className = sinif ? `durum ${sinif}` : 'durum';
    if (sinif === 'kotu' && yazi !== '') satir.dataset.ip = yazi;
    else delete satir.dataset.ip;
  }
  for (const [id] of CUBUKLAR) {
    const bar = bul(id);
    if (bar) bar.hidden = !CUBUKLU.has(sonHal.tip);
  }
  clearTimeout(halSaati);
  halSaati = null;
  if (GECICI.has(sonHal.tip)) {
    halSaati = setTimeout(() => {
      halSaati = null;
      sonHal = { tip: 'bos' };
      halYaz();
    }, GECICI_SURE);
  }
}

function barGenislik(yuzde) {
  for (const [, dolguId] of CUBUKLAR) {
    const fill = bul(dolguId);
    if (fill) fill.style.width = `${yuzde}%`;
  }
}

function ilerlemeCiz(olay) {
  const p = (olay && olay.payload) || {};
  const faz = p.phase;
  const done = sayi(p.done);
  const total = sayi(p.total);
  if (faz !== 'patch') onarimDenetimi = false;
  const yuzde = total !== 0 ? (100 * done) / total : 0;
  let sag = '';
  // A run with nothing to rebuild reports its patch step as one of one: that
  // says the files are current, it counts no bytes.
  if (faz === 'patch' && !onarimDenetimi && done === 1 && total === 1) {
    hal('iniyor', { faz, sag: '', dosyalarGuncel: true });
    barGenislik(100);
    return;
  }
  if (faz === 'patch' && onarimDenetimi) sag = metin('dosyaSayaci', done, total);
  else if (faz === 'patch' || faz === 'client') sag = `${human(done)} / ${human(total)}`;
  else if (faz === 'base') sag = metin('dosyaSayaci', done, total);
  hal('iniyor', { faz, sag });
  barGenislik(Math.max(2, Math.min(100, yuzde)));
}

// ---- main button -----------------------------------------------------------

function oynaYaz() {
  const b = bul('btnPlay');
  if (!b) return;
  const anahtar = calisanIs || (guncellemeBekliyor ? 'guncelle' : 'oyna');
  b.textContent = metin(anahtar);
  b.classList.toggle('calisiyor', Boolean(calisanIs));
  b.classList.toggle('guncelle', !calisanIs && guncellemeBekliyor);
  b.disabled = busy || denetleniyor || kuruluyor;
}

function dugmeler(kilit) {
  for (const id of ['btnRepair', 'btnMenu']) {
    const b = bul(id);
    if (b) b.disabled = kilit;
  }
  oynaYaz();
}

async function oynaTikla() {
  if (busy || denetleniyor || kuruluyor) return;
  if (guncellemeBekliyor) {
    selfUpdateApply();
    return;
  }
  await run('play', 'isBaslatma');
  await preflight(false);
}

// ---- status, check, jobs ---------------------------------------------------

function metinYaz(id, yazi) {
  const el = bul(id);
  if (el) el.textContent = yazi;
}

async function refresh() {
  const s = (await cagir('status')) || {};
  dilAyarla(s.dil);
  metinleriYaz();
  const ilk = s.first_run === true;
  bul('kurulum').hidden = !ilk;
  bul('ana').hidden = ilk;
  // The toast stands above the bottom strip, which only the main panel has.
  document.body.classList.toggle('anaekran', !ilk);
  sonDurum = s;
  klasorYaz();
  metinYaz('hesapAd', s.account ? String(s.account) : metin('hesapYok'));
  bul('hesapGiris').value = s.account ? String(s.account) : '';
  metinYaz('surumMini', `v${s.app_version}`);
  durumYaz();
  return s;
}

// The folder in use and its check, from the last status reply. A refused
// choice writes its own summary in between; opening the sheet draws this again.
function klasorYaz() {
  const s = sonDurum;
  if (!s) return;
  metinYaz('uoDir', yazili(s.uo_dir));
  const ozet = bul('uoSummary');
  ozet.textContent = yazili(s.uo_summary);
  ozet.className = s.uo_ok === true ? '' : 'kotu';
}

// The texts built from the last status reply, in the current language; the
// text pass calls this after a language change.
function durumYaz() {
  const s = sonDurum;
  if (!s) return;
  metinYaz('appVersion', metin('launcherSurum', s.app_version));
  metinYaz('installInfo', s.installed
    ? metin('kuruluSurum', zamanYaz(s.installed), s.cuo_version, s.profile_dir)
    : metin('kurulumYok', s.profile_dir));
}

async function preflight(autoUpdate) {
  denetleniyor = true;
  oynaYaz();
  if (!DENETIMDE_KALIR.has(sonHal.tip)) hal('denetleniyor');
  try {
    const r = (await cagir('preflight')) || {};
    shard = r.shard && typeof r.shard === 'object' ? r.shard : null;
    baglariAyarla(shard);
    duyurulariCek();
    canliCek();
    if (r.up_to_date === true) {
      hal('guncel');
    } else {
      hal('guncellemeVar', { bytes: sayi(r.bytes) + sayi(r.cuo_bytes) });
      if (autoUpdate) {
        await run('update', 'isGuncelleme');
        await preflight(false);
      }
    }
  } catch (e) {
    hal('hata', { mesaj: hataMetni(e) });
  }
  denetleniyor = false;
  oynaYaz();
}

async function run(cmd, isAnahtar) {
  if (busy) return;
  busy = true;
  calisanIs = IS_ETIKET[cmd];
  onarimDenetimi = cmd === 'repair';
  dugmeler(true);
  try {
    const yanit = await cagir(cmd);
    if (cmd === 'play') hal('oyun');
    else if (cmd === 'update') hal('hazir');
    else hal('onarim', { adet: yanit });
    await refresh();
  } catch (e) {
    const mesaj = hataMetni(e);
    hal('basarisiz', { isAnahtar, mesaj });
    toast(mesaj, true);
  }
  busy = false;
  calisanIs = null;
  onarimDenetimi = false;
  dugmeler(false);
}

// ---- folder choice, account ------------------------------------------------

async function pickFolder(hedef) {
  try {
    const yol = await kabuk().dialog.open({ directory: true, multiple: false, title: metin('klasorBaslik') });
    if (typeof yol !== 'string' || yol === '') return;
    const r = (await cagir('set_uo_dir', { path: yol })) || {};
    if (r.ok !== true) {
      const ozet = r.summary === null || r.summary === undefined ? '' : String(r.summary);
      if (hedef === 'kurulum') {
        metinYaz('pickNote', ozet);
        bul('pickNote').className = 'not kotu';
      } else {
        metinYaz('uoSummary', ozet);
        bul('uoSummary').className = 'kotu';
      }
      return;
    }
    if (Array.isArray(r.warnings) && r.warnings.length > 0) toast(r.warnings.join(' · '), false);
    await refresh();
  } catch (e) {
    toast(hataMetni(e), true);
    return;
  }
  await preflight(true);
}

function hesapAc() {
  bul('hesapMini').classList.add('gizli');
  bul('hesapDuzen').classList.add('acik');
  bul('hesapGiris').focus();
}

async function hesapBitir() {
  const ad = bul('hesapGiris').value.trim();
  try {
    await cagir('set_account', { name: ad });
  } catch (e) {
    toast(hataMetni(e), true);
  }
  metinYaz('hesapAd', ad || metin('hesapYok'));
  // The hidden editor would leave the focus to the page: it goes back to the account button.
  const odakta = bul('hesapDuzen').contains(document.activeElement);
  bul('hesapMini').classList.remove('gizli');
  bul('hesapDuzen').classList.remove('acik');
  if (odakta) bul('btnDegistir').focus();
}

// ---- news, online badge, links ---------------------------------------------

function siteAdresi() {
  return shard && typeof shard.website === 'string' && shard.website !== '' ? shard.website : null;
}

function hrefKoy(id, adres) {
  const a = bul(id);
  if (a) a.setAttribute('href', adres);
}

function baglariAyarla(sh) {
  if (!sh) return;
  if (typeof sh.website === 'string' && sh.website !== '') {
    hrefKoy('bagSite', sh.website);
    // The site address may end in "/": the guide paths must not get a second one.
    const kok = sh.website.replace(/\/+$/, '');
    hrefKoy('bagRehber', `${kok}/guides`);
    hrefKoy('bagKural', `${kok}/guides/rules`);
  }
  if (typeof sh.discord === 'string' && sh.discord !== '') hrefKoy('bagDiscord', sh.discord);
}

function yazili(x) {
  return x === null || x === undefined ? '' : String(x);
}

function ogeYap(etiket, yazi) {
  const el = document.createElement(etiket);
  el.textContent = yazi;
  return el;
}

// The page's policy shows pictures only from its own origin and from data:
// addresses; any other address would only give a broken picture and a policy
// error, so it gets no picture at all.
function resimAdresi(x) {
  const yazi = yazili(x);
  if (yazi === '') return null;
  let adres;
  try {
    adres = new URL(yazi, document.baseURI);
  } catch (e) {
    return null;
  }
  if (adres.protocol === 'data:') return /^data:image\//i.test(adres.href) ? adres.href : null;
  return adres.protocol === location.protocol && adres.host === location.host ? adres.href : null;
}

// The frame shows once the picture has loaded; a picture that fails goes away.
function resimYap(adres) {
  const img = document.createElement('img');
  img.setAttribute('alt', '');
  img.addEventListener('load', () => img.classList.add('yuklu'));
  img.addEventListener('error', () => img.remove());
  img.setAttribute('src', adres);
  return img;
}

// The card's summary takes three lines under a one-line title and two under a
// wrapped one, so the card and three lines always fit the column. The title's
// lines are known only once laid out, and change when the picture arrives.
let kartIzleyici = null;

function kartIzle(a, baslik) {
  if (typeof ResizeObserver !== 'function') return;
  kartIzleyici = new ResizeObserver(() => {
    const satir = parseFloat(getComputedStyle(baslik).lineHeight);
    a.classList.toggle('uzunbaslik', satir > 0 && baslik.getBoundingClientRect().height > 1.5 * satir);
  });
  kartIzleyici.observe(baslik);
}

// The card's cut title and summary open whole in a bubble of the page's look.
// It stands outside the news list, whose scroll box would cut a bubble of its own.
let haberBalonu = null;

function balonBagla(el) {
  el.addEventListener('mouseenter', () => {
    if (el.scrollHeight > el.clientHeight + 1) balonGoster(el, el.textContent);
  });
  el.addEventListener('mouseleave', balonGizle);
}

function araya(x, alt, ust) {
  return Math.max(alt, Math.min(ust, x));
}

function balonGoster(el, yazi) {
  if (!haberBalonu) {
    haberBalonu = document.createElement('div');
    haberBalonu.className = 'balon';
    haberBalonu.setAttribute('aria-hidden', 'true');
    document.body.appendChild(haberBalonu);
  }
  const b = haberBalonu;
  b.textContent = yazi;
  const r = el.getBoundingClientRect();
  const w = b.offsetWidth;
  const h = b.offsetHeight;
  const en = document.documentElement.clientWidth;
  const boy = document.documentElement.clientHeight;
  // Below the text, where the news column has its room, clear of the title
  // bar; above it when the window ends first.
  const asagi = r.bottom + BALON_ARA + h <= boy - BALON_KENAR || r.top - BALON_ARA - h < BALON_KENAR;
  const top = asagi ? r.bottom + BALON_ARA : r.top - BALON_ARA - h;
  const left = araya(r.left + r.width / 2 - w / 2, BALON_KENAR, en - BALON_KENAR - w);
  b.style.left = `${left}px`;
  b.style.top = `${araya(top, BALON_KENAR, boy - BALON_KENAR - h)}px`;
  b.style.setProperty('--okyeri', `${araya(r.left + r.width / 2 - left, 14, w - 14)}px`);
  b.classList.toggle('asagi', asagi);
  b.classList.add('on');
}

function balonGizle() {
  if (haberBalonu) haberBalonu.classList.remove('on');
}

function duyuruCiz(liste, site) {
  const kutu = bul('duyuru');
  if (!kutu) return;
  balonGizle();
  if (kartIzleyici) kartIzleyici.disconnect();
  kartIzleyici = null;
  if (liste.length === 0) {
    const bos = document.createElement('div');
    bos.className = 'bosdurum';
    bos.appendChild(ogeYap('span', metin('duyuruYok')));
    const dugme = ogeYap('button', metin('yenile'));
    dugme.id = 'btnDuyuruYenile';
    dugme.type = 'button';
    dugme.addEventListener('click', () => {
      dugme.disabled = true;
      duyurulariCek();
    });
    bos.appendChild(dugme);
    kutu.replaceChildren(bos);
    return;
  }
  const ogeler = liste.map((d, i) => {
    const o = d && typeof d === 'object' ? d : {};
    const a = document.createElement('a');
    a.setAttribute('href', yazili(o.url) || site || '#');
    a.setAttribute('target', '_blank');
    a.setAttribute('rel', 'noopener');
    const tarih = ogeYap('time', tarihYaz(o.date));
    const baslik = ogeYap('b', yazili(o.title));
    if (i === 0) {
      a.className = 'one';
      balonBagla(baslik);
      const resim = resimAdresi(o.image);
      if (resim) a.appendChild(resimYap(resim));
      const blok = document.createElement('div');
      blok.className = 'metin';
      blok.append(tarih, baslik);
      if (yazili(o.summary) !== '') {
        const ozet = ogeYap('em', yazili(o.summary));
        balonBagla(ozet);
        blok.appendChild(ozet);
      }
      blok.appendChild(ogeYap('u', `${metin('devami')} \u203A`));
      a.appendChild(blok);
      kartIzle(a, baslik);
    } else {
      a.className = 'kucuk';
      a.append(tarih, baslik);
    }
    return a;
  });
  kutu.replaceChildren(...ogeler);
}

async function duyurulariCek() {
  const site = siteAdresi();
  let liste = [];
  if (site) {
    try {
      const r = await cagir('duyurular', { site, dil: DIL });
      if (Array.isArray(r)) liste = r;
    } catch (e) {
      liste = [];
    }
  }
  duyuruCiz(liste, site);
}

async function canliCek() {
  const site = siteAdresi();
  let r = null;
  if (site) {
    try {
      r = await cagir('sunucu_durumu', { site, dil: DIL });
    } catch (e) {
      r = null;
    }
  }
  const kutu = bul('canli');
  if (!kutu) return;
  const sayiVar = r && typeof r === 'object' && r.up !== false && typeof r.online === 'number';
  if (!sayiVar) {
    kutu.hidden = true;
    return;
  }
  metinYaz('canliYazi', metin('canli', r.online));
  kutu.hidden = false;
}

function disariAc(href) {
  let taban;
  const site = siteAdresi();
  if (site) {
    try {
      taban = new URL(site);
    } catch (e) {
      taban = undefined;
    }
  }
  let adres;
  try {
    adres = taban ? new URL(href, taban) : new URL(href);
  } catch (e) {
    return;
  }
  if (adres.protocol !== 'http:' && adres.protocol !== 'https:') return;
  cagir('disari_ac', { url: adres.href }).catch((e) => toast(hataMetni(e), true));
}

// ---- launcher self-update --------------------------------------------------

async function selfUpdateCheck(elle) {
  let r;
  try {
    r = await cagir('launcher_update_check');
  } catch (e) {
    if (elle) toast(hataMetni(e), true);
    return false;
  }
  if (!r || typeof r !== 'object' || typeof r.version !== 'string') return false;
  selfUpdateGoster(r.version);
  return true;
}

function selfUpdateGoster(surum) {
  guncellemeBekliyor = true;
  bekleyenSurum = surum;
  denetimDurdur();
  oynaYaz();
  hal('launcherYeni', { surum });
}

function denetimBaslat() {
  if (denetimSaati !== null || guncellemeBekliyor) return;
  denetimSaati = setInterval(() => {
    selfUpdateCheck(false);
  }, DENETIM_ARALIK);
}

function denetimDurdur() {
  if (denetimSaati === null) return;
  clearInterval(denetimSaati);
  denetimSaati = null;
}

async function hepsiniDenetle(elle) {
  if (busy || denetleniyor || elleDenetim) return;
  elleDenetim = true;
  try {
    hal('denetleniyor');
    if (await selfUpdateCheck(elle)) return;
    await preflight(true);
  } finally {
    elleDenetim = false;
  }
}

async function selfUpdateApply() {
  if (kuruluyor) return;
  kuruluyor = true;
  calisanIs = 'dgGuncelleniyor';
  oynaYaz();
  hal('launcherIniyor', { sag: '' });
  // A new download starts from an empty line, whatever the last job left on it.
  barGenislik(0);
  const bitir = [];
  const abonelikleriBitir = () => {
    // Ending a subscription is itself a shell call that may fail; nothing depends on it.
    for (const f of bitir.splice(0)) {
      if (typeof f === 'function') Promise.resolve().then(f).catch(() => {});
    }
  };
  try {
    bitir.push(await dinle('launcher_update_progress', (olay) => {
      const p = olay && Array.isArray(olay.payload) ? olay.payload : [];
      const done = sayi(p[0]);
      const total = p[1] === null || p[1] === undefined ? 0 : sayi(p[1]);
      hal('launcherIniyor', { sag: total !== 0 ? `${human(done)} / ${human(total)}` : human(done) });
      // Without a length the amount is unknown: the line keeps the width it had.
      if (total !== 0) barGenislik(Math.max(2, Math.min(100, (100 * done) / total)));
    }));
    bitir.push(await dinle('launcher_update_install', () => {
      barGenislik(100);
      hal('launcherKuruluyor');
    }));
    await cagir('launcher_update_apply');
  } catch (e) {
    abonelikleriBitir();
    kuruluyor = false;
    calisanIs = null;
    oynaYaz();
    const mesaj = hataMetni(e);
    hal('basarisiz', { isAnahtar: 'isGuncelleme', mesaj });
    toast(mesaj, true);
    return;
  }
  // An answer means the install did not go ahead: the feed offers no newer
  // release any more. Drop the offer and look at the game again.
  abonelikleriBitir();
  kuruluyor = false;
  calisanIs = null;
  guncellemeBekliyor = false;
  bekleyenSurum = '';
  oynaYaz();
  denetimBaslat();
  await preflight(false);
}

// ---- gear menu, settings sheet, language -----------------------------------

function menuAc(ac) {
  const menu = bul('menu');
  if (menu) menu.hidden = !ac;
  const b = bul('btnMenu');
  if (b) b.setAttribute('aria-expanded', ac ? 'true' : 'false');
}

function menuAcik() {
  const menu = bul('menu');
  return Boolean(menu && !menu.hidden);
}

async function menuIs(ad) {
  menuAc(false);
  if (ad === 'ayarlar') {
    ayarAc();
  } else if (ad === 'onar') {
    await run('repair', 'isOnarim');
  } else if (ad === 'denetle') {
    await hepsiniDenetle(true);
  }
}

function ayarBolum(ad) {
  for (const b of document.querySelectorAll('#settings .yanbtn')) {
    b.classList.toggle('secili', b.dataset.bolum === ad);
  }
  for (const s of document.querySelectorAll('#settings section[data-bolum]')) {
    s.hidden = s.dataset.bolum !== ad;
  }
  if (ad === 'telefon') telefonAc(false);
  else telefonKapat();
}

function ayarAc() {
  balonGizle();
  bul('settings').hidden = false;
  ayarOrtu(true);
  klasorYaz();
  ayarBolum('oyun');
}

function ayarKapat() {
  const s = bul('settings');
  const acikti = Boolean(s && !s.hidden);
  if (s) s.hidden = true;
  ayarOrtu(false);
  telefonKapat();
  // The focus goes back to the gear, whose menu opened the sheet.
  const disli = bul('btnMenu');
  if (acikti && disli) disli.focus();
}

// While the sheet covers the main screen, that screen takes neither focus nor
// clicks nor keys, and the toast takes its place in the sheet's tab bar.
function ayarOrtu(acik) {
  const sahne = document.querySelector('main.stage');
  if (sahne) sahne.toggleAttribute('inert', acik);
  document.body.classList.toggle('ayarda', acik);
}

// Tab goes round the sheet's own controls while it shows.
function ayarSekme(e) {
  const s = bul('settings');
  if (!s || s.hidden) return;
  const sira = [...s.querySelectorAll('button, input, a[href]')]
    .filter((el) => !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0);
  if (sira.length === 0) return;
  const i = sira.indexOf(document.activeElement);
  let hedef = null;
  if (i < 0) hedef = e.shiftKey ? sira[sira.length - 1] : sira[0];
  else if (!e.shiftKey && i === sira.length - 1) hedef = sira[0];
  else if (e.shiftKey && i === 0) hedef = sira[sira.length - 1];
  if (!hedef) return;
  e.preventDefault();
  hedef.focus();
}

async function dilSec(kod) {
  dilAyarla(kod);
  metinleriYaz();
  try {
    await cagir('set_dil', { dil: kod });
  } catch (e) {
    // the page keeps the chosen language until a refresh brings the stored one
  }
  duyurulariCek();
  canliCek();
}

// ---- phone wizard ----------------------------------------------------------

function telBolumu() {
  return document.querySelector('#settings section[data-bolum="telefon"]');
}

function telSaatDurdur() {
  if (telSaat === null) return;
  clearInterval(telSaat);
  telSaat = null;
}

async function telefonAc(yeni) {
  if (!yeni && telHal && telHal.hata === undefined && telHal.running) return;
  if (telAciliyor) return;
  telAciliyor = true;
  if (!yeni) telSonBitti = false;
  telSaatDurdur();
  if (!yeni) {
    bul('telQr').textContent = '';
    bul('telAdres').textContent = '';
  }
  telHal = null;
  telNesil++;
  try {
    const r = (await cagir('phone_start')) || {};
    const bolum = telBolumu();
    if (bul('settings').hidden || !bolum || bolum.hidden) {
      cagir('phone_stop').catch(() => {});
      telAciliyor = false;
      return;
    }
    telHal = {
      url: r.url,
      total: sayi(r.total),
      files: sayi(r.files),
      sent: 0,
      running: true,
      done: false,
      idle: null,
      kuruldu: Date.now(),
    };
    // The QR code is our own native side's SVG document.
    bul('telQr').innerHTML = yazili(r.svg);
    bul('telAdres').textContent = yazili(r.url);
    telSaat = setInterval(telefonSor, TEL_SORU_ARALIK);
  } catch (e) {
    telHal = { hata: hataMetni(e) };
  }
  telAciliyor = false;
  telefonYaz();
}

async function telefonSor() {
  const nesil = telNesil;
  let r = null;
  try {
    r = await cagir('phone_status');
  } catch (e) {
    r = null;
  }
  if (!r || typeof r !== 'object' || !telHal || telHal.hata !== undefined || telAciliyor) return;
  if (nesil !== telNesil) return;
  for (const k of ['sent', 'total', 'running', 'done', 'idle']) {
    if (k in r) telHal[k] = r[k];
  }
  if (!telHal.running) {
    telSaatDurdur();
  } else if (telHal.done) {
    telSonBitti = true;
    telefonAc(true);
    return;
  } else {
    const bosta = telHal.idle === null || telHal.idle === undefined
      ? Date.now() - telHal.kuruldu >= TEL_YENILE * 1000
      : sayi(telHal.idle) >= TEL_YENILE;
    if (bosta) {
      telefonAc(true);
      return;
    }
  }
  if (telHal.idle !== null && telHal.idle !== undefined) telSonBitti = false;
  telefonYaz();
}

function telefonYaz() {
  const hata = Boolean(telHal && telHal.hata !== undefined);
  for (const id of ['telAdimlar', 'telQr', 'etTelAdres', 'telAdres']) {
    const el = bul(id);
    if (el) el.hidden = hata;
  }
  const satir = bul('telDurum');
  if (!satir) return;
  if (!telHal) {
    satir.textContent = '';
    satir.className = '';
    return;
  }
  let yazi;
  let sinif = '';
  const sent = sayi(telHal.sent);
  const total = sayi(telHal.total);
  if (hata) {
    yazi = metin('tel_' + telHal.hata) || telHal.hata;
    sinif = 'kotu';
  } else if (telHal.running === false) {
    // A stopped server's code and address lead nowhere: a phone must not scan them.
    yazi = metin('telDurdu');
    sinif = 'kotu';
    bul('telQr').textContent = '';
    bul('telAdres').textContent = '';
  } else if (telHal.done || (telSonBitti && sent === 0)) {
    yazi = metin('telBitti');
  } else if (sent > 0) {
    yazi = metin('telGonderiliyor', human(Math.min(sent, total)), human(total));
  } else {
    yazi = metin('telBekliyor', human(total), telHal.files);
  }
  satir.textContent = yazi;
  satir.className = sinif;
}

function telefonKapat() {
  telSonBitti = false;
  if (!telHal && telSaat === null) return;
  telSaatDurdur();
  telHal = null;
  telNesil++;
  cagir('phone_stop').catch(() => {});
}

// ---- sparks ----------------------------------------------------------------

function kivilcimUret(adet) {
  const katman = bul('kivilcim');
  if (!katman) return;
  katman.replaceChildren();
  for (let i = 0; i < adet; i++) {
    const s = document.createElement('span');
    if (Math.random() < 0.18) s.className = 'yakin';
    const x = Math.random() < 0.72 ? Math.random() * 46 : Math.random() * 100;
    s.style.left = `${x.toFixed(1)}%`;
    s.style.width = `${(2 + Math.random() * 4).toFixed(1)}px`;
    s.style.height = `${(2 + Math.random() * 4).toFixed(1)}px`;
    s.style.animationDuration = `${(8 + Math.random() * 9).toFixed(1)}s`;
    s.style.animationDelay = `-${(Math.random() * 18).toFixed(1)}s`;
    s.style.setProperty('--kayma', `${Math.round(-14 + Math.random() * 44)}px`);
    katman.appendChild(s);
  }
}

// ---- handlers --------------------------------------------------------------

function tikla(id, f) {
  const el = bul(id);
  if (el) el.addEventListener('click', f);
}

function pencereIs(ad) {
  Promise.resolve().then(() => kabuk().window[ad]()).catch(() => {});
}

function olaylariBagla() {
  tikla('btnKucult', () => pencereIs('minimize'));
  tikla('btnKapat', () => pencereIs('close'));

  tikla('btnPlay', () => { oynaTikla(); });
  tikla('btnPick', () => { pickFolder('kurulum'); });
  tikla('btnDegistir', hesapAc);
  tikla('btnTamam', () => { hesapBitir(); });
  const giris = bul('hesapGiris');
  if (giris) {
    giris.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.isComposing) return;
      e.preventDefault();
      hesapBitir();
    });
  }

  tikla('btnMenu', (e) => {
    e.stopPropagation();
    menuAc(!menuAcik());
  });
  for (const b of document.querySelectorAll('#menu button[data-is]')) {
    b.addEventListener('click', () => { menuIs(b.dataset.is); });
  }
  for (const b of document.querySelectorAll('#settings .yanbtn')) {
    b.addEventListener('click', () => ayarBolum(b.dataset.bolum));
  }
  tikla('btnClose', ayarKapat);
  tikla('btnTelYenile', () => { telefonAc(true); });
  tikla('btnPick2', () => { pickFolder('ayarlar'); });
  tikla('btnRepair', () => { run('repair', 'isOnarim'); });
  for (const el of document.querySelectorAll('[data-dil]')) {
    el.addEventListener('click', () => { dilSec(el.dataset.dil); });
  }

  document.addEventListener('click', (e) => {
    const hedef = e.target instanceof Element ? e.target : e.target && e.target.parentElement;
    if (menuAcik() && !(hedef && hedef.closest('.oynakutu'))) menuAc(false);
    const a = hedef ? hedef.closest('a[href]') : null;
    if (!a) return;
    e.preventDefault();
    const href = a.getAttribute('href');
    if (href && href !== '#') disariAc(href);
  });
  // The bubble stands where its text was: a scrolled list leaves it behind.
  const liste = bul('duyuru');
  if (liste) liste.addEventListener('scroll', balonGizle, { passive: true });
  document.addEventListener('dragstart', (e) => e.preventDefault());
  document.addEventListener('contextmenu', (e) => {
    const hedef = e.target instanceof Element ? e.target : null;
    if (hedef && hedef.closest('input, textarea')) return;
    e.preventDefault();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') ayarSekme(e);
    if (e.key !== 'Escape') return;
    if (menuAcik()) menuAc(false);
    else ayarKapat();
  });
}

// ---- start-up --------------------------------------------------------------

dinle('progress', ilerlemeCiz).catch(() => {});

async function basla() {
  try {
    kivilcimUret(30);
    olaylariBagla();
    const s = await refresh();
    if (s.first_run !== true) await preflight(true);
    selfUpdateCheck(false);
    denetimBaslat();
  } catch (e) {
    toast(hataMetni(e), true);
  }
}

basla();
