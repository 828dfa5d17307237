'use strict';
// The page's embedded files: exactly the asset set, each of the kind its name says.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { UI_DIR } = require('./support/page');

const ROOT = path.resolve(__dirname, '..', '..');
const read = (name) => fs.readFileSync(path.join(UI_DIR, name));

// Every file in ui/ becomes an embedded asset of the window.
test('ui/ holds exactly the eight files of the page', () => {
  assert.deepEqual(fs.readdirSync(UI_DIR).sort(), ['app.js', 'cinzel-600-latin-ext.woff2', 'cinzel-600-latin.woff2',
    'dil.js', 'index.html', 'logo.svg', 'ocak.jpg', 'style.css']);
});

test('the emblem: one gold shape on a 2048 square, labelled Tarvex', () => {
  const text = read('logo.svg').toString('utf8');
  const { document } = new JSDOM(text, { contentType: 'image/svg+xml' }).window;
  const svg = document.documentElement;
  assert.equal(svg.localName, 'svg');
  assert.equal(svg.getAttribute('viewBox'), '0 0 2048 2048');
  assert.equal(svg.getAttribute('role'), 'img');
  assert.equal(svg.getAttribute('aria-label'), 'Tarvex');
  const shapes = [...svg.querySelectorAll('path, circle, ellipse, rect, polygon, polyline, line, use, image, text')];
  assert.equal(shapes.length, 1);
  assert.equal(shapes[0].getAttribute('fill'), '#e9bc63');
  assert.ok(!/<script|href=|url\(|style=/i.test(text), 'nothing to run or fetch');
});

// JPEG: find the frame header and read its size.
function jpegSize(buf) {
  assert.equal(buf.readUInt16BE(0), 0xffd8, 'JPEG start');
  let i = 2;
  while (i < buf.length) {
    assert.equal(buf[i], 0xff);
    const marker = buf[i + 1];
    const len = buf.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return { height: buf.readUInt16BE(i + 5), width: buf.readUInt16BE(i + 7) };
    }
    i += 2 + len;
  }
  assert.fail('no frame header');
}

test('the background picture is a 1408 by 768 JPEG', () => {
  const buf = read('ocak.jpg');
  assert.deepEqual(jpegSize(buf), { width: 1408, height: 768 });
  assert.equal(buf.readUInt16BE(buf.length - 2), 0xffd9, 'JPEG end');
});

test('the two fonts are the pinned WOFF2 files, with their licence beside them', () => {
  const script = fs.readFileSync(path.join(ROOT, 'tools', 'fetch_font.sh'), 'utf8');
  const pinned = Object.fromEntries([...script.matchAll(/^([0-9a-f]{64}) +\S*\/(cinzel-[\w-]+)\.woff2$/gm)]
    .map((m) => [m[2], m[1]]));
  const files = { 'cinzel-latin-600-normal': 'cinzel-600-latin.woff2', 'cinzel-latin-ext-600-normal': 'cinzel-600-latin-ext.woff2' };
  assert.deepEqual(Object.keys(pinned).sort(), Object.keys(files).sort());
  for (const [src, name] of Object.entries(files)) {
    const buf = read(name);
    assert.equal(buf.subarray(0, 4).toString('latin1'), 'wOF2', name);
    assert.equal(crypto.createHash('sha256').update(buf).digest('hex'), pinned[src], name);
  }
  const ofl = fs.readFileSync(path.join(ROOT, 'third_party', 'cinzel', 'OFL.txt'), 'utf8');
  assert.match(ofl, /SIL Open Font License, Version 1\.1/);
  assert.match(ofl, /Cinzel/);
});
