'use strict';
// A stand-in for the shell's global object and a hand-driven clock, for the
// behaviour tests of ui/app.js.
const { loadPage } = require('./page');
const { APP_VERSION } = require('./version');

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets every pending promise reaction run (the page and the test share one microtask queue).
function settle() {
  return new Promise((r) => setImmediate(r));
}

async function settleAll(rounds = 5) {
  for (let i = 0; i < rounds; i++) await settle();
}

function fakeShell() {
  const shell = {
    calls: [],
    handlers: {},
    listeners: {},
    unlistened: [],
    windowCalls: [],
    dialogCalls: [],
    dialogAnswer: () => null,
    // handler(args) -> value, a promise, or throws (the call rejects with what it throws)
    on(name, handler) {
      shell.handlers[name] = handler;
    },
    names() {
      return shell.calls.map((c) => c.name);
    },
    count(name) {
      return shell.calls.filter((c) => c.name === name).length;
    },
    last(name) {
      return [...shell.calls].reverse().find((c) => c.name === name);
    },
    emit(event, payload) {
      for (const h of shell.listeners[event] || []) h({ event, payload });
    },
    api: {
      core: {
        invoke(name, args) {
          // The real shell sends the arguments as JSON.
          shell.calls.push({ name, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
          const h = shell.handlers[name];
          if (!h) return Promise.reject(`Command ${name} not found`);
          try {
            return Promise.resolve(h(args));
          } catch (e) {
            return Promise.reject(e);
          }
        },
        listen(event, handler) {
          (shell.listeners[event] = shell.listeners[event] || []).push(handler);
          return Promise.resolve(() => {
            shell.unlistened.push(event);
            shell.listeners[event] = shell.listeners[event].filter((h) => h !== handler);
          });
        },
      },
      window: {
        minimize: () => shell.windowCalls.push('minimize'),
        close: () => shell.windowCalls.push('close'),
        startDragging: () => shell.windowCalls.push('startDragging'),
        toggleMaximize: () => shell.windowCalls.push('toggleMaximize'),
      },
      dialog: {
        open(options) {
          shell.dialogCalls.push(options);
          return Promise.resolve().then(() => shell.dialogAnswer(options));
        },
      },
      updater: {},
    },
  };
  return shell;
}

// Timers of the page run only when the test moves the clock.
function fakeClock(window) {
  let now = Date.parse('2026-12-26T10:00:00Z');
  let nextId = 1;
  const timers = new Map();
  const clock = {
    now: () => now,
    pending: () => [...timers.values()].map((t) => ({ at: t.at - now, every: t.every })),
    async tick(ms) {
      const end = now + ms;
      for (;;) {
        let first = null;
        for (const [id, t] of timers) {
          if (t.at <= end && (!first || t.at < first[1].at || (t.at === first[1].at && id < first[0]))) first = [id, t];
        }
        if (!first) break;
        const [id, t] = first;
        now = t.at;
        if (t.every) t.at += t.every;
        else timers.delete(id);
        t.f();
        await settleAll();
      }
      now = end;
      await settleAll();
    },
  };
  const add = (f, ms, every) => {
    const id = nextId++;
    timers.set(id, { f, at: now + Math.max(0, Number(ms) || 0), every });
    return id;
  };
  window.setTimeout = (f, ms) => add(f, ms, 0);
  window.setInterval = (f, ms) => add(f, ms, Math.max(1, Number(ms) || 0));
  window.clearTimeout = (id) => timers.delete(id);
  window.clearInterval = (id) => timers.delete(id);
  window.Date.now = () => now;
  return clock;
}

const STATUS = {
  uo_dir: 'C:/UO',
  uo_ok: true,
  uo_summary: 'Klasör uygun',
  account: 'kahraman',
  base_url: 'https://guncelleme.example',
  channel: 'live',
  profile_dir: 'C:/Users/o/AppData/Local/Tarvex',
  installed: '2026-09-10T18:12:26Z',
  cuo_version: '1.0.0',
  first_run: false,
  app_version: APP_VERSION,
  dil: 'tr',
};

const SHARD = {
  client_version: '7.0.102.3',
  discord: 'https://discord.gg/tarvex',
  encryption: 0,
  host: 'oyun.tarvex.example',
  name: 'Tarvex',
  port: 2593,
  website: 'https://tarvex.example',
};

function preflightReply(over = {}) {
  return {
    bytes: 0, chunks: 0, cuo_bytes: 0, cuo_needed: false, cuo_version: '1.0.0', files: [],
    generated: '2026-09-10T18:12:26Z', host: SHARD.host, reused: 0, shard: SHARD, up_to_date: true,
    ...over,
  };
}

// Loads the page with the stand-in shell and clock. `handlers` replace the defaults
// before the scripts run; the start-up sequence is left to settle.
async function startPage(handlers = {}, { settleStart = true } = {}) {
  const shell = fakeShell();
  shell.on('status', () => ({ ...STATUS }));
  shell.on('preflight', () => preflightReply());
  shell.on('duyurular', () => []);
  shell.on('sunucu_durumu', () => null);
  shell.on('launcher_update_check', () => null);
  shell.on('set_dil', () => null);
  shell.on('set_account', () => null);
  shell.on('phone_stop', () => null);
  shell.on('phone_status', () => null);
  shell.on('disari_ac', () => null);
  for (const [name, h] of Object.entries(handlers)) shell.on(name, h);
  let clock;
  const page = loadPage({
    setup(window) {
      window.tarvexShell = shell.api;
      clock = fakeClock(window);
    },
  });
  if (settleStart) await settleAll(10);
  const $ = (id) => page.document.getElementById(id);
  // Like a player's click: a disabled control gets none.
  const click = (idOrEl) => {
    const el = typeof idOrEl === 'string' ? $(idOrEl) : idOrEl;
    if (el.disabled) return false;
    return el.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true, cancelable: true }));
  };
  const key = (k, target) => {
    const ev = new page.window.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
    (target || page.document.body).dispatchEvent(ev);
    return ev;
  };
  const line = () => $('durumSatir').textContent;
  const lineClass = () => $('durumSatir').className;
  return { page, shell, clock, $, click, key, line, lineClass, settle: settleAll };
}

module.exports = { deferred, settle, settleAll, fakeShell, fakeClock, startPage, STATUS, SHARD, preflightReply };
