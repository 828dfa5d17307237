'use strict';
// The page in Debian's Chromium, driven by playwright-core: ui/ served on
// 127.0.0.1 with the window's content security policy, and a stand-in for
// the shell's global object installed before the page's scripts run.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { UI_DIR } = require('./page');
const { APP_VERSION } = require('./version');

const CHROMIUM = process.env.TARVEX_CHROMIUM || '/usr/bin/chromium';
const APP_JSON = path.resolve(UI_DIR, '..', 'app', 'config', 'app.json');
const CSP = JSON.parse(fs.readFileSync(APP_JSON, 'utf8')).security.csp;
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.svg': 'image/svg+xml', '.jpg': 'image/jpeg', '.png': 'image/png', '.woff2': 'font/woff2',
};

// Serves ui/ the way the shell does: every HTML page carries the policy.
function serveUi() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    // The shell has no icon for the page; a browser asks for one anyway.
    if (name === 'favicon.ico') {
      res.writeHead(204).end();
      return;
    }
    const file = path.join(UI_DIR, name);
    if (!file.startsWith(UI_DIR + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (type.startsWith('text/html')) headers['Content-Security-Policy'] = CSP;
    res.writeHead(200, headers).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/index.html` }));
  });
}

// Runs in the page before its scripts. `yanitlar` maps a command to its reply:
// { deger } answers it, { hata } rejects it, { bekle: true } holds it until the
// test calls __coz(name, value) or __reddet(name, text).
function standIn(yanitlar) {
  const bekleyen = {};
  const dinleyiciler = {};
  window.__cagrilar = [];
  window.__yanitlar = yanitlar;
  window.__coz = (ad, deger) => { for (const d of bekleyen[ad].splice(0)) d.resolve(deger); };
  window.__reddet = (ad, hata) => { for (const d of bekleyen[ad].splice(0)) d.reject(hata); };
  window.__yay = (olay, payload) => { for (const h of dinleyiciler[olay] || []) h({ event: olay, payload }); };
  window.tarvexShell = {
    core: {
      invoke(ad, args) {
        window.__cagrilar.push(ad);
        const y = window.__yanitlar[ad];
        if (!y) return Promise.reject(`Command ${ad} not found`);
        if (y.bekle) return new Promise((resolve, reject) => (bekleyen[ad] = bekleyen[ad] || []).push({ resolve, reject }));
        if ('hata' in y) return Promise.reject(y.hata);
        return Promise.resolve(JSON.parse(JSON.stringify(y.deger === undefined ? null : y.deger)));
      },
      listen(olay, h) {
        (dinleyiciler[olay] = dinleyiciler[olay] || []).push(h);
        return Promise.resolve(() => { dinleyiciler[olay] = dinleyiciler[olay].filter((x) => x !== h); });
      },
    },
    window: { minimize() {}, close() {}, startDragging() {}, toggleMaximize() {} },
    dialog: { open: () => Promise.resolve(window.__klasor === undefined ? null : window.__klasor) },
  };
}

const STATUS = {
  uo_dir: 'C:/UO', uo_ok: true, uo_summary: 'Klasör uygun', account: 'kahraman', base_url: 'https://guncelleme.example',
  channel: 'live', profile_dir: 'C:/Users/o/AppData/Local/Tarvex', installed: '2026-09-10T18:12:26Z',
  cuo_version: '1.0.0', first_run: false, app_version: APP_VERSION, dil: 'tr',
};
const SHARD = {
  client_version: '7.0.102.3', discord: 'https://discord.gg/tarvex', encryption: 0, host: 'oyun.tarvex.example',
  name: 'Tarvex', port: 2593, website: 'https://tarvex.example',
};
const PREFLIGHT = {
  bytes: 0, chunks: 0, cuo_bytes: 0, cuo_needed: false, cuo_version: '1.0.0', files: [],
  generated: '2026-09-10T18:12:26Z', host: SHARD.host, reused: 0, shard: SHARD, up_to_date: true,
};

function defaultReplies() {
  return {
    status: { deger: STATUS },
    preflight: { deger: PREFLIGHT },
    duyurular: { deger: [] },
    sunucu_durumu: { deger: null },
    launcher_update_check: { deger: null },
    set_dil: { deger: null },
    set_account: { deger: null },
    phone_stop: { deger: null },
    phone_status: { deger: null },
    disari_ac: { deger: null },
  };
}

// One browser for a test file. open() gives a fresh 900x600 page with the
// stand-in; every console error, page error and failed request of every page
// is collected in `errors`.
async function startBrowser() {
  const { server, url } = await serveUi();
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // The page's scroll bars are part of what is checked.
    ignoreDefaultArgs: ['--hide-scrollbars'],
    // Root in a container has no user namespaces for the sandbox.
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--font-render-hinting=none'],
  });
  const errors = [];
  async function open({ replies = {}, reducedMotion = 'no-preference', ready = '#ana:not([hidden]), #kurulum:not([hidden])' } = {}) {
    const context = await browser.newContext({ viewport: { width: 900, height: 600 }, reducedMotion, locale: 'tr-TR' });
    const page = await context.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
    await page.addInitScript(standIn, { ...defaultReplies(), ...replies });
    await page.goto(url);
    await page.evaluate(() => document.fonts.ready);
    if (ready) await page.waitForSelector(ready);
    return page;
  }
  async function close() {
    await browser.close();
    await new Promise((r) => server.close(r));
  }
  return { open, close, errors, url };
}

// ---- geometry ----------------------------------------------------------------

function box(page, selector) {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

function inside(inner, outer, slack = 0.5) {
  return inner.left >= outer.left - slack && inner.right <= outer.right + slack
    && inner.top >= outer.top - slack && inner.bottom <= outer.bottom + slack;
}

// ---- colours from a screenshot -------------------------------------------------

// Chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG form');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`unexpected PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let p;
      if (filter === 0) p = 0;
      else if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else {
        const pa = Math.abs(b - c);
        const pb = Math.abs(a - c);
        const pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (line[x] + p) & 255;
    }
  }
  const pixels = [];
  for (let i = 0; i < out.length; i += channels) pixels.push([out[i], out[i + 1], out[i + 2]]);
  return { width, height, pixels };
}

function luminance([r, g, b]) {
  const lin = (v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The contrast of an element's text against what stands behind it: the text
// is made transparent, the box photographed, and the text colour (its alpha
// laid over each pixel) compared with the brightest tenth of the background.
async function textContrast(page, selector) {
  const el = page.locator(selector).first();
  const colour = await el.evaluate((e) => getComputedStyle(e).color);
  const m = /rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/.exec(colour);
  const [r, g, b] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const alpha = m[4] === undefined ? 1 : Number(m[4]);
  await el.evaluate((e) => { e.dataset.olcum = e.style.cssText; e.style.setProperty('color', 'transparent', 'important'); e.style.textShadow = 'none'; });
  const clip = await box(page, selector);
  const shot = decodePng(await page.screenshot({ clip: { x: clip.left, y: clip.top, width: Math.max(1, clip.width), height: Math.max(1, clip.height) } }));
  await el.evaluate((e) => { e.style.cssText = e.dataset.olcum; delete e.dataset.olcum; });
  const ratios = shot.pixels.map((bg) => {
    const fg = [0, 1, 2].map((i) => [r, g, b][i] * alpha + bg[i] * (1 - alpha));
    return contrast(fg, bg);
  }).sort((x, y) => x - y);
  return ratios[Math.floor(ratios.length * 0.1)];
}

module.exports = { startBrowser, box, overlaps, inside, textContrast, decodePng, STATUS, SHARD, PREFLIGHT };
