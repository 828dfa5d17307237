'use strict';
// Loads ui/index.html into jsdom and runs the page's scripts in one shared
// global scope, the way the web view runs classic scripts.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { JSDOM } = require('jsdom');

const UI_DIR = process.env.TARVEX_UI_DIR || path.resolve(__dirname, '..', '..', '..', 'ui');

function readUi(name) {
  return fs.readFileSync(path.join(UI_DIR, name), 'utf8');
}

// The page's own script files, in document order.
function scriptSources(document) {
  return [...document.querySelectorAll('script')].map((s) => s.getAttribute('src'));
}

// options.setup(window): runs before any page script (install a shell stub, a clock...).
// options.scripts: which ui/ scripts to run; default: those that index.html names, in order.
function loadPage(options = {}) {
  const dom = new JSDOM(readUi('index.html'), {
    url: 'http://tarvex.localhost/index.html',
    runScripts: 'outside-only',
    pretendToBeVisual: true,
  });
  const { window } = dom;
  if (options.setup) options.setup(window);
  const context = dom.getInternalVMContext();
  const run = (code, filename) => new vm.Script(code, { filename }).runInContext(context);
  for (const src of options.scripts || scriptSources(window.document)) {
    run(readUi(src), path.join(UI_DIR, src));
  }
  return {
    dom,
    window,
    document: window.document,
    // Evaluates code in the page's scope: sees the scripts' let/const globals too.
    evaluate: (code) => run(code, 'test-eval.js'),
    // The same, with the result copied into the test's realm (so deepEqual compares plain values).
    value: (code) => structuredClone(run(code, 'test-eval.js')),
    close: () => window.close(),
  };
}

module.exports = { UI_DIR, readUi, loadPage, scriptSources };
