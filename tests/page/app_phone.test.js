'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startPage, deferred } = require('./support/shell');

const SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 29 29"><path d="M4 4h7v7H4z"/></svg>';

function startReply(n) {
  return { files: 7, svg: SVG.replace('29 29', `${29 + n} ${29 + n}`), total: 3758096384, url: `http://192.168.1.5:4${n}000/abc${n}/` };
}

// A page with the phone commands scripted: `status` is what phone_status answers now.
async function phonePage(extra = {}) {
  const phone = { starts: 0, status: null };
  const t = await startPage({
    phone_start: () => {
      phone.starts++;
      return startReply(phone.starts);
    },
    phone_status: () => phone.status,
    ...extra,
  });
  t.phone = phone;
  t.openPhoneTab = async () => {
    t.click('btnMenu');
    t.click('mnAyarlar');
    t.click(t.page.document.querySelector('#settings .yanbtn[data-bolum="telefon"]'));
    await t.settle();
  };
  t.tel = () => t.$('telDurum').textContent;
  t.telClass = () => t.$('telDurum').className;
  return t;
}

function status(over = {}) {
  return { sent: 0, total: 3758096384, running: true, done: false, idle: null, ...over };
}

test('gear menu and sheet: opens on the first tab, the gear toggles, a click outside closes', async () => {
  const t = await phonePage();
  t.click('btnMenu');
  assert.equal(t.$('menu').hidden, false);
  assert.equal(t.$('btnMenu').getAttribute('aria-expanded'), 'true');
  t.click('btnMenu');
  assert.equal(t.$('menu').hidden, true);
  assert.equal(t.$('btnMenu').getAttribute('aria-expanded'), 'false');
  t.click('btnMenu');
  t.click(t.page.document.querySelector('#menu hr'));
  assert.equal(t.$('menu').hidden, false, 'a click inside the button group keeps it open');
  t.click('durumSatir');
  assert.equal(t.$('menu').hidden, true);

  await t.openPhoneTab();
  assert.equal(t.phone.starts, 1);
  t.click('btnClose');
  assert.equal(t.$('settings').hidden, true);
  t.click('btnMenu');
  t.click('mnAyarlar');
  assert.equal(t.$('menu').hidden, true);
  assert.equal(t.$('settings').hidden, false);
  const tabs = [...t.page.document.querySelectorAll('#settings .yanbtn')];
  assert.deepEqual(tabs.map((b) => b.classList.contains('secili')), [true, false, false]);
  const sections = [...t.page.document.querySelectorAll('#settings section[data-bolum]')];
  assert.deepEqual(sections.map((s) => [s.dataset.bolum, s.hidden]), [['oyun', false], ['arayuz', true], ['telefon', true]]);
  assert.equal(t.phone.starts, 1);
});

test('the phone tab starts a server, shows its code and address, and polls every 500 ms', async () => {
  const t = await phonePage();
  await t.openPhoneTab();
  assert.equal(t.$('telQr').querySelector('svg').getAttribute('viewBox'), '0 0 30 30');
  assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:41000/abc1/');
  assert.equal(t.tel(), 'Telefon bekleniyor · 7 dosya, 3.5 GB');
  assert.equal(t.telClass(), '');
  for (const id of ['telAdimlar', 'telQr', 'etTelAdres', 'telAdres']) assert.equal(t.$(id).hidden, false, id);
  assert.equal(t.$('telAdimlar').children.length, 4);

  t.phone.status = status();
  await t.clock.tick(499);
  assert.equal(t.shell.count('phone_status'), 0);
  await t.clock.tick(1);
  assert.equal(t.shell.count('phone_status'), 1);
  t.phone.status = status({ sent: 1048576, idle: 0 });
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Telefona gönderiliyor… 1.0 MB / 3.5 GB');
  t.phone.status = status({ sent: 4000000000, idle: 1 });
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Telefona gönderiliyor… 3.5 GB / 3.5 GB', 'the sent figure never above the total');
  t.phone.status = null;
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Telefona gönderiliyor… 3.5 GB / 3.5 GB', 'no reply changes nothing');

  // A language switch redraws the line.
  t.click(t.page.document.querySelector('.dil [data-dil="en"]'));
  assert.equal(t.tel(), 'Sending to the phone… 3.5 GB / 3.5 GB');

  // Choosing the tab again keeps the running server.
  t.click(t.page.document.querySelector('#settings .yanbtn[data-bolum="telefon"]'));
  await t.settle();
  assert.equal(t.phone.starts, 1);
});

test('an unscanned code is replaced every 30 s without emptying the box in between', async () => {
  const second = deferred();
  let n = 0;
  const t = await phonePage({ phone_start: () => (++n === 2 ? second.promise : startReply(n)) });
  t.phone.status = status();
  await t.openPhoneTab();
  await t.clock.tick(29500);
  assert.equal(n, 1);
  await t.clock.tick(500);
  assert.equal(n, 2);
  assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:41000/abc1/', 'the old address stays until the new one arrives');
  assert.ok(t.$('telQr').querySelector('svg'));
  await t.clock.tick(2000);
  assert.equal(t.shell.count('phone_status'), 60, 'no polling while the new server starts');
  second.resolve(startReply(2));
  await t.settle();
  assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:42000/abc2/');
  assert.equal(t.tel(), 'Telefon bekleniyor · 7 dosya, 3.5 GB');
  await t.clock.tick(30000);
  assert.equal(n, 3);
});

test('a phone that keeps asking is not cut off; one that pauses 30 s finds a new code', async () => {
  const t = await phonePage();
  await t.openPhoneTab();
  for (let i = 0; i < 200; i++) {
    t.phone.status = status({ sent: 1000 * i, idle: i % 3 });
    await t.clock.tick(500);
  }
  assert.equal(t.phone.starts, 1);
  t.phone.status = status({ sent: 5000, idle: 29 });
  await t.clock.tick(500);
  assert.equal(t.phone.starts, 1);
  t.phone.status = status({ sent: 5000, idle: 30 });
  await t.clock.tick(500);
  assert.equal(t.phone.starts, 2);
});

test('a finished transfer renews at once and says so until a phone reaches the new server', async () => {
  const t = await phonePage();
  await t.openPhoneTab();
  t.phone.status = status({ sent: 3758096384, idle: 0, done: true });
  await t.clock.tick(500);
  assert.equal(t.phone.starts, 2);
  assert.equal(t.tel(), 'Aktarım tamamlandı. Bu pencereyi kapatabilirsin.');
  assert.equal(t.telClass(), '');
  t.phone.status = status();
  await t.clock.tick(30000);
  assert.equal(t.phone.starts, 3);
  assert.equal(t.tel(), 'Aktarım tamamlandı. Bu pencereyi kapatabilirsin.', 'kept through a renewal');
  t.phone.status = status({ idle: 0 });
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Telefon bekleniyor · 7 dosya, 3.5 GB');
});

test('a server that stopped by itself: the line says so and polling ends', async () => {
  const t = await phonePage();
  await t.openPhoneTab();
  t.phone.status = status({ running: false, idle: 1801 });
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Sunucu durdu (30 dakika hareketsiz). Yeniden denemek için pencereyi kapatıp aç.');
  assert.equal(t.telClass(), 'kotu');
  assert.equal(t.$('telQr').innerHTML, '', 'a dead code cannot be scanned');
  assert.equal(t.$('telAdres').textContent, '');
  const polls = t.shell.count('phone_status');
  await t.clock.tick(60000);
  assert.equal(t.shell.count('phone_status'), polls);
  assert.equal(t.phone.starts, 1);
  t.click('btnTelYenile');
  await t.settle();
  assert.equal(t.phone.starts, 2);
});

test('start refusals are shown in the error colour with steps, code and address hidden', async (ctx) => {
  const cases = [
    ['busy', 'Şu an bir güncelleme sürüyor. Bitince tekrar dene.'],
    ['not_ready', 'Önce oyunun bu bilgisayarda kurulması gerekiyor: launcher güncellemeyi bitirsin, sonra tekrar dene.'],
    ['no_wifi', 'Yerel ağ bulunamadı. Bilgisayarı Wi-Fi\'a (ya da telefonla aynı ağa) bağla ve tekrar dene.'],
    ['sunucu açılamadı', 'sunucu açılamadı'],
  ];
  for (const [err, text] of cases) {
    await ctx.test(err, async () => {
      let n = 0;
      const t = await phonePage({ phone_start: () => { if (++n === 1) throw err; return startReply(n); } });
      await t.openPhoneTab();
      assert.equal(t.tel(), text);
      assert.equal(t.telClass(), 'kotu');
      for (const id of ['telAdimlar', 'telQr', 'etTelAdres', 'telAdres']) assert.equal(t.$(id).hidden, true, id);
      assert.equal(t.$('btnTelYenile').hidden, false);
      await t.clock.tick(5000);
      assert.equal(t.shell.count('phone_status'), 0);
      t.click('btnTelYenile');
      await t.settle();
      assert.equal(t.tel(), 'Telefon bekleniyor · 7 dosya, 3.5 GB');
      assert.equal(t.$('telQr').hidden, false);
    });
  }
});

test('a renewal refused with busy shows it and keeps the old server until the tab is left', async () => {
  let n = 0;
  const t = await phonePage({ phone_start: () => { if (++n === 2) throw 'busy'; return startReply(n); } });
  await t.openPhoneTab();
  t.click('btnTelYenile');
  await t.settle();
  assert.equal(t.tel(), 'Şu an bir güncelleme sürüyor. Bitince tekrar dene.');
  assert.equal(t.shell.count('phone_stop'), 0);
  t.click(t.page.document.querySelector('#settings .yanbtn[data-bolum="oyun"]'));
  await t.settle();
  assert.equal(t.shell.count('phone_stop'), 1);
});

test('leaving the tab, the close button and Escape stop the server and the polling', async (ctx) => {
  const ways = {
    'another tab': (t) => t.click(t.page.document.querySelector('#settings .yanbtn[data-bolum="arayuz"]')),
    'close button': (t) => t.click('btnClose'),
    Escape: (t) => t.key('Escape'),
  };
  for (const [name, leave] of Object.entries(ways)) {
    await ctx.test(name, async () => {
      const t = await phonePage();
      t.phone.status = status();
      await t.openPhoneTab();
      await t.clock.tick(1000);
      leave(t);
      await t.settle();
      assert.equal(t.shell.count('phone_stop'), 1);
      const polls = t.shell.count('phone_status');
      await t.clock.tick(60000);
      assert.equal(t.shell.count('phone_status'), polls);
      assert.equal(t.phone.starts, 1);
      // Coming back starts a new server with a new address; the old code is cleared first.
      t.click('btnMenu');
      t.click('mnAyarlar');
      t.click(t.page.document.querySelector('#settings .yanbtn[data-bolum="telefon"]'));
      assert.equal(t.$('telAdres').textContent, '');
      await t.settle();
      assert.equal(t.phone.starts, 2);
      assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:42000/abc2/');
    });
  }
});

test('a start that answers after its tab closed stops its server; back and forth during a start leaves one', async (ctx) => {
  await ctx.test('closed meanwhile', async () => {
    const start = deferred();
    const t = await phonePage({ phone_start: () => start.promise });
    await t.openPhoneTab();
    t.click('btnClose');
    await t.settle();
    assert.equal(t.shell.count('phone_stop'), 0, 'nothing known to stop yet');
    start.resolve(startReply(1));
    await t.settle();
    assert.equal(t.shell.count('phone_stop'), 1);
    await t.clock.tick(5000);
    assert.equal(t.shell.count('phone_status'), 0);
  });

  await ctx.test('back and forth', async () => {
    const start = deferred();
    const t = await phonePage({ phone_start: () => start.promise });
    await t.openPhoneTab();
    const tab = (name) => t.click(t.page.document.querySelector(`#settings .yanbtn[data-bolum="${name}"]`));
    tab('oyun');
    tab('telefon');
    tab('oyun');
    tab('telefon');
    await t.settle();
    assert.equal(t.shell.count('phone_start'), 1);
    start.resolve(startReply(1));
    await t.settle();
    assert.equal(t.shell.count('phone_stop'), 0);
    assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:41000/abc1/');
    t.phone.status = status();
    await t.clock.tick(500);
    assert.equal(t.shell.count('phone_status'), 1);
  });
});

test('a poll answered after a renewal speaks of the old server and is dropped', async () => {
  const slow = deferred();
  let polls = 0;
  const t = await phonePage({ phone_status: () => (++polls === 1 ? slow.promise : status()) });
  await t.openPhoneTab();
  await t.clock.tick(500);
  t.click('btnTelYenile');
  await t.settle();
  assert.equal(t.shell.count('phone_start'), 2);
  slow.resolve(status({ done: true, sent: 10, idle: 0 }));
  await t.settle();
  assert.equal(t.shell.count('phone_start'), 2);
  assert.equal(t.tel(), 'Telefon bekleniyor · 7 dosya, 3.5 GB');
});

test('a server that stops after a finished transfer reads as stopped, with no code left', async () => {
  const t = await phonePage();
  await t.openPhoneTab();
  t.phone.status = status({ sent: 3758096384, idle: 0, done: true });
  await t.clock.tick(500);
  assert.equal(t.tel(), 'Aktarım tamamlandı. Bu pencereyi kapatabilirsin.');
  t.phone.status = status({ running: false, idle: 1801 });
  await t.clock.tick(500);
  assert.match(t.tel(), /^Sunucu durdu/);
  assert.equal(t.telClass(), 'kotu');
  assert.equal(t.$('telQr').innerHTML, '');
  assert.equal(t.$('telAdres').textContent, '');
  t.click('btnTelYenile');
  await t.settle();
  assert.match(t.$('telQr').innerHTML, /^<svg/);
  assert.equal(t.$('telAdres').textContent, 'http://192.168.1.5:43000/abc3/');
});
