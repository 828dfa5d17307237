'use strict';
// The style sheet: tokens, fonts, state classes, the sparks and the rules the layout depends on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { UI_DIR, readUi } = require('./support/page');

const CSS = readUi('style.css');
const { window } = new JSDOM(`<style>${CSS}</style>`);
const rules = [...window.document.styleSheets[0].cssRules];
const styleRules = (list = rules) => list.flatMap((r) => (r.cssRules && !r.name ? styleRules([...r.cssRules]) : [r]))
  .filter((r) => r.selectorText !== undefined);
// The declarations of the rules whose selector list holds exactly `sel`.
const decl = (sel, prop) => {
  const found = styleRules(rules).filter((r) => r.selectorText.split(',').map((s) => s.trim()).includes(sel));
  assert.ok(found.length, `a rule for ${sel}`);
  const withProp = found.filter((r) => r.style.getPropertyValue(prop) !== '');
  return withProp.length ? withProp[withProp.length - 1].style.getPropertyValue(prop).trim() : '';
};

test('the whole sheet parses', () => {
  const open = (CSS.match(/{/g) || []).length;
  assert.equal(open, (CSS.match(/}/g) || []).length);
  assert.ok(rules.length > 100);
});

test('design tokens on the root, and every var() used is declared', () => {
  const tokens = {
    '--zemin': '#0b0a08', '--cizgi': '#2b241a', '--yazi': '#f4e9c1', '--solgun': '#a9a088', '--altin': '#d4a574',
    '--altin2': '#f0c987', '--ates': '#c1432d', '--ates2': '#e85a3a', '--iyi': '#7fb98a', '--kotu': '#e07a6a',
    '--mono': 'ui-monospace, SFMono-Regular, Menlo, Consolas, monospace',
    '--baslik': '"Cinzel", Georgia, serif',
    '--govde': '-apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif',
  };
  const root = rules.find((r) => r.selectorText === ':root');
  for (const [name, value] of Object.entries(tokens)) assert.equal(root.style.getPropertyValue(name).trim(), value, name);
  const used = new Set([...CSS.matchAll(/var\((--[\w-]+)/g)].map((m) => m[1]));
  // Set by the script: a spark's drift and the news bubble's arrow.
  const betik = new Set(['--kayma', '--okyeri']);
  for (const name of used) assert.ok(name in tokens || betik.has(name), `${name} is declared`);
  assert.equal(decl('body', 'font'), '14px/1.55 var(--govde)');
});

test('Cinzel 600 from the two subset files, each with its Unicode range', () => {
  const faces = rules.filter((r) => r.constructor.name === 'CSSFontFaceRule');
  assert.equal(faces.length, 2);
  const want = {
    'cinzel-600-latin-ext.woff2': 'U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, ' +
      'U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF',
    'cinzel-600-latin.woff2': 'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, ' +
      'U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD',
  };
  const seen = {};
  for (const f of faces) {
    const s = f.style;
    assert.equal(s.getPropertyValue('font-family').replace(/["']/g, ''), 'Cinzel');
    assert.equal(s.getPropertyValue('font-weight'), '600');
    assert.equal(s.getPropertyValue('font-style'), 'normal');
    assert.equal(s.getPropertyValue('font-display'), 'swap');
    const m = /^url\("?([^")]+)"?\) format\("woff2"\)$/.exec(s.getPropertyValue('src'));
    assert.ok(m, s.getPropertyValue('src'));
    seen[m[1]] = s.getPropertyValue('unicode-range').replace(/\s+/g, ' ').replace(/ ?, ?/g, ', ');
  }
  assert.deepEqual(seen, want);
  // The Turkish capitals outside Latin-1 come from the latin-ext file.
  for (const ch of 'ĞğİŞş') {
    const cp = ch.codePointAt(0);
    assert.ok(cp >= 0x100 && cp <= 0x2ba, ch);
  }
});

test('every url() of the sheet is one of the page own files', () => {
  const urls = [...CSS.matchAll(/url\(\s*["']?([^"')]+)/g)].map((m) => m[1]);
  assert.ok(urls.length >= 2);
  for (const u of urls) {
    assert.ok(!/^[a-z][a-z0-9+.-]*:|^\/\//i.test(u), `${u} is relative`);
    assert.ok(fs.existsSync(path.join(UI_DIR, u)), `${u} exists`);
  }
  assert.ok(!/@import/.test(CSS));
});

test('every class of the markup and every class the scripts set has a rule', () => {
  const html = readUi('index.html');
  const markup = new Set([...html.matchAll(/class="([^"]+)"/g)].flatMap((m) => m[1].split(/\s+/)));
  markup.delete('i'); // icon marker, styled as svg.i
  const byScripts = ['secili', 'gizli', 'acik', 'calisiyor', 'guncelle', 'bitti', 'yeni', 'kotu', 'indir', 'on',
    'yakin', 'one', 'kucuk', 'bosdurum', 'metin'];
  const selectors = styleRules(rules).map((r) => r.selectorText).join(' ');
  for (const c of [...markup, ...byScripts]) {
    assert.ok(new RegExp(`\\.${c}(?![\\w-])`).test(selectors), `.${c} is styled`);
  }
  assert.ok(/svg\.i/.test(selectors));
});

test('the hidden attribute always wins over display', () => {
  const r = styleRules(rules).find((x) => x.selectorText === '[hidden]');
  assert.equal(r.style.getPropertyValue('display'), 'none');
  assert.equal(r.style.getPropertyPriority('display'), 'important');
});

test('state colours of the status line and fixed sizes that keep the layout still', () => {
  const cases = [
    ['.durum', 'color', 'var(--solgun)'], ['.durum.bitti', 'color', '#89ab92'], ['.durum.yeni', 'color', 'var(--iyi)'],
    ['.durum.kotu', 'color', 'var(--kotu)'], ['.durum.indir', 'color', '#c3b9a2'],
    ['.durum', 'height', '16px'], ['.durum', 'line-height', '16px'], ['.durum', 'max-width', '330px'],
    ['.durum > span', 'white-space', 'nowrap'], ['.durum > span', 'text-overflow', 'ellipsis'],
    ['.durum > span', 'overflow', 'hidden'],
    ['.oyna', 'line-height', '26px'], ['.oyna', 'font-family', 'var(--baslik)'], ['.oynakutu #btnPlay', 'min-width', '208px'],
    ['.hesapmini', 'height', '24px'], ['.hesapduzen.acik', 'height', '24px'],
    ['.hesapmini.gizli', 'display', 'none'], ['.hesapduzen', 'display', 'none'], ['.hesapduzen.acik', 'display', 'flex'],
    ['.toast', 'opacity', '0'], ['.toast.on', 'opacity', '1'], ['.toast', 'pointer-events', 'none'],
    ['.toast.kotu', 'background', '#341c1c'], ['.qr:empty', 'visibility', 'hidden'],
    ['.iki', 'grid-template-columns', 'minmax(0, 1fr) 320px'], ['.stage', 'height', '100vh'],
    ['.kivilcim', 'pointer-events', 'none'], ['.cerceve', 'pointer-events', 'none'], ['.surum', 'pointer-events', 'none'],
    ['.bolumbas', 'text-transform', 'uppercase'], ['.alan > span:first-child', 'text-transform', 'uppercase'],
    ['.alan em', 'white-space', 'pre-line'], ['.sheet-body', 'overflow-y', 'auto'], ['.sheet', 'z-index', '10'],
    ['.toast', 'z-index', '20'], ['.acilir', 'z-index', '6'], ['.cerceve', 'z-index', '4'],
    ['.dil button.secili', 'background', 'var(--altin)'], ['.fon img', 'object-position', '20% 50%'],
    ['.fon img', 'filter', 'brightness(.62) contrast(1.04)'], ['body', 'user-select', 'none'],
    ['.secilebilir', 'user-select', 'text'], ['html', 'overflow', 'hidden'],
  ];
  for (const [sel, prop, want] of cases) assert.equal(decl(sel, prop), want, `${sel} ${prop}`);
  // The subtitle is never upper-cased: a Turkish page would turn its i into İ.
  assert.equal(decl('.shard', 'text-transform'), '');
});

test('sparks rise by keyframes alone and stand still when reduced motion is asked for', () => {
  const kf = Object.fromEntries(rules.filter((r) => r.constructor.name === 'CSSKeyframesRule')
    .map((r) => [r.name, Object.fromEntries([...r.cssRules].map((k) => [k.keyText, k.style]))]));
  assert.deepEqual(Object.keys(kf).sort(), ['kivilcim-yakin', 'kivilcim-yuksel']);
  assert.deepEqual(Object.keys(kf['kivilcim-yuksel']), ['0%', '10%', '90%', '100%']);
  assert.deepEqual(Object.keys(kf['kivilcim-yakin']), ['0%', '15%', '100%']);
  const y = kf['kivilcim-yuksel'];
  assert.equal(y['0%'].getPropertyValue('opacity'), '0');
  assert.equal(y['10%'].getPropertyValue('opacity'), '.85');
  assert.equal(y['90%'].getPropertyValue('opacity'), '.45');
  assert.equal(y['100%'].getPropertyValue('transform'), 'translate(var(--kayma, 20px), -620px) scale(.3)');
  const n = kf['kivilcim-yakin'];
  assert.equal(n['0%'].getPropertyValue('transform'), 'translate(0, 0) scale(.6)');
  assert.equal(n['15%'].getPropertyValue('opacity'), '.9');
  assert.equal(n['100%'].getPropertyValue('filter'), 'blur(2px)');
  assert.equal(n['100%'].getPropertyValue('transform'), 'translate(var(--kayma, 20px), -630px) scale(4.2)');
  assert.equal(decl('.kivilcim span', 'animation-name'), 'kivilcim-yuksel');
  assert.equal(decl('.kivilcim span', 'animation-timing-function'), 'linear');
  assert.equal(decl('.kivilcim span', 'animation-iteration-count'), 'infinite');
  assert.equal(decl('.kivilcim span', 'opacity'), '0');
  assert.equal(decl('.kivilcim span', 'bottom'), '-10px');
  assert.equal(decl('.kivilcim span.yakin', 'animation-name'), 'kivilcim-yakin');
  // The reduced-motion rule names the near sparks too: their own rule would otherwise give their animation back.
  const media = rules.filter((r) => r.media && /prefers-reduced-motion:\s*reduce/.test(r.media.mediaText));
  const inner = media.flatMap((m) => [...m.cssRules])
    .find((r) => r.selectorText.split(',').map((s) => s.trim()).includes('.kivilcim span.yakin'));
  assert.ok(inner);
  assert.ok(inner.selectorText.split(',').map((s) => s.trim()).includes('.kivilcim span'));
  assert.equal(inner.style.getPropertyValue('animation'), 'none');
  assert.equal(inner.style.getPropertyValue('opacity'), '0');
});
