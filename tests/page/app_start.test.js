'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startPage, deferred, STATUS, preflightReply } = require('./support/shell');

const HOUR = 3600000;

test('first run shows only the folder panel; no check, but the self-update check and its hourly timer start', async () => {
  const t = await startPage({ status: () => ({ ...STATUS, first_run: true, uo_dir: null }) });
  assert.equal(t.$('kurulum').hidden, false);
  assert.equal(t.$('ana').hidden, true);
  assert.deepEqual(t.shell.names(), ['status', 'launcher_update_check']);
  await t.clock.tick(HOUR);
  assert.equal(t.shell.count('launcher_update_check'), 2);
  assert.equal(t.shell.count('preflight'), 0);
  assert.equal(t.shell.count('duyurular'), 0);
});

test('a rejected status ends the start-up with an error toast; nothing else follows', async () => {
  const t = await startPage({ status: () => { throw 'durum okunamadı'; } });
  assert.equal(t.$('toast').textContent, 'durum okunamadı');
  assert.equal(t.$('toast').className, 'toast on kotu');
  assert.equal(t.$('kurulum').hidden, true);
  assert.equal(t.$('ana').hidden, true);
  await t.clock.tick(2 * HOUR);
  assert.deepEqual(t.shell.names(), ['status']);
});

test('refresh writes the status reply into the page', async (ctx) => {
  const cases = [
    {
      name: 'installed, account set, folder fine',
      reply: { ...STATUS },
      want: {
        hesapAd: 'kahraman', hesapGiris: 'kahraman', uoDir: 'C:/UO', uoSummary: 'Klasör uygun', uoClass: '',
        appVersion: `Launcher ${STATUS.app_version}`, surumMini: `v${STATUS.app_version}`,
        installInfo: /^Kurulu sürüm: \d+ Eyl 2026 \d\d:\d\d · istemci 1\.0\.0\nC:\/Users\/o\/AppData\/Local\/Tarvex$/,
      },
    },
    {
      name: 'nothing installed, no account, folder gone',
      reply: { ...STATUS, account: null, installed: '', cuo_version: '', uo_ok: false, uo_summary: 'Bu klasörde eksik dosyalar var: (klasör yok)' },
      want: {
        hesapAd: '—', hesapGiris: '', uoDir: 'C:/UO', uoSummary: 'Bu klasörde eksik dosyalar var: (klasör yok)', uoClass: 'kotu',
        appVersion: `Launcher ${STATUS.app_version}`, surumMini: `v${STATUS.app_version}`,
        installInfo: /^Henüz kurulum yapılmadı · C:\/Users\/o\/AppData\/Local\/Tarvex$/,
      },
    },
    {
      name: 'English, empty account',
      reply: { ...STATUS, dil: 'en', account: '', installed: '' },
      want: {
        hesapAd: '—', hesapGiris: '', uoDir: 'C:/UO', uoSummary: 'Klasör uygun', uoClass: '',
        appVersion: `Launcher ${STATUS.app_version}`, surumMini: `v${STATUS.app_version}`, installInfo: /^Not installed yet · C:/,
      },
    },
  ];
  for (const c of cases) {
    await ctx.test(c.name, async () => {
      const t = await startPage({ status: () => c.reply });
      assert.equal(t.$('hesapAd').textContent, c.want.hesapAd);
      assert.equal(t.$('hesapGiris').value, c.want.hesapGiris);
      assert.equal(t.$('uoDir').textContent, c.want.uoDir);
      assert.equal(t.$('uoSummary').textContent, c.want.uoSummary);
      assert.equal(t.$('uoSummary').className, c.want.uoClass);
      assert.equal(t.$('appVersion').textContent, c.want.appVersion);
      assert.equal(t.$('surumMini').textContent, c.want.surumMini);
      assert.match(t.$('installInfo').textContent, c.want.installInfo);
      assert.equal(t.page.document.documentElement.lang, c.reply.dil);
    });
  }
});

test('an update due at start runs by itself, checks again, and only then asks for a new launcher', async () => {
  const update = deferred();
  const status2 = deferred();
  const check2 = deferred();
  let preflights = 0;
  let statuses = 0;
  const t = await startPage({
    status: () => (++statuses === 1 ? { ...STATUS } : status2.promise),
    preflight: () => (++preflights === 1 ? preflightReply({ up_to_date: false, bytes: 1536, cuo_bytes: 1024 }) : check2.promise),
    update: () => update.promise,
  });
  const lines = [t.line()];
  assert.equal(t.line(), 'Güncelleme var · 2.5 KB inecek');
  assert.equal(t.lineClass(), 'durum indir');
  assert.equal(t.$('btnPlay').disabled, true);
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLENİYOR');
  assert.ok(t.$('btnPlay').classList.contains('calisiyor'));
  assert.equal(t.$('btnMenu').disabled, true);

  t.shell.emit('progress', { phase: 'patch', label: 'x', done: 512, total: 2048 });
  lines.push(t.line());
  assert.equal(t.$('bar').hidden, false);
  assert.equal(t.$('barFill').style.width, '25%');
  update.resolve(null);
  await t.settle();
  lines.push(t.line());
  assert.equal(t.$('btnPlay').disabled, true);
  status2.resolve({ ...STATUS });
  await t.settle();
  lines.push(t.line());
  assert.equal(t.$('btnPlay').disabled, true);
  assert.equal(t.shell.count('launcher_update_check'), 0);
  check2.resolve(preflightReply());
  await t.settle();
  lines.push(t.line());
  assert.deepEqual(lines, [
    'Güncelleme var · 2.5 KB inecek',
    'Dosyalar güncelleniyor · 512 B / 2.0 KB',
    'Oynamaya hazır',
    'Güncellemeler kontrol ediliyor…',
    'Her şey güncel',
  ]);
  assert.equal(t.$('bar').hidden, true);
  assert.equal(t.$('btnPlay').disabled, false);
  assert.equal(t.$('btnPlay').textContent, 'OYNA');
  assert.equal(t.$('btnMenu').disabled, false);
  assert.deepEqual(t.shell.names().filter((n) => !['duyurular', 'sunucu_durumu'].includes(n)),
    ['status', 'preflight', 'update', 'status', 'preflight', 'launcher_update_check']);
  await t.clock.tick(4999);
  assert.equal(t.line(), 'Her şey güncel');
  await t.clock.tick(1);
  assert.equal(t.line(), '');
  assert.equal(t.lineClass(), 'durum');
});

test('a failed automatic update shows the failure and the toast, then the second check takes the line', async () => {
  const check2 = deferred();
  let preflights = 0;
  const t = await startPage({
    preflight: () => (++preflights === 1 ? preflightReply({ up_to_date: false, bytes: 10 }) : check2.promise),
    update: () => { throw 'Önce UO Mondain\'s Legacy klasörünü seçin'; },
  });
  // The failure line stands through the check until the check has an answer.
  assert.equal(t.line(), 'Güncelleme başarısız · Önce UO Mondain\'s Legacy klasörünü seçin');
  assert.equal(t.lineClass(), 'durum kotu');
  assert.equal(t.shell.count('preflight'), 2);
  assert.equal(t.$('toast').textContent, 'Önce UO Mondain\'s Legacy klasörünü seçin');
  assert.equal(t.$('toast').className, 'toast on kotu');
  check2.resolve(preflightReply({ up_to_date: false, bytes: 10 }));
  await t.settle();
  assert.equal(t.line(), 'Güncelleme var · 10 B inecek');
  assert.equal(t.shell.count('update'), 1);
  await t.clock.tick(6999);
  assert.equal(t.$('toast').className, 'toast on kotu');
  await t.clock.tick(1);
  assert.equal(t.$('toast').className, 'toast');
});

test('the failure line names the job and keeps the error text unchanged', async () => {
  const t = await startPage({ repair: () => { throw 'Zaten bir işlem sürüyor'; } });
  t.click('btnRepair');
  await t.settle();
  assert.equal(t.line(), 'Onarım başarısız · Zaten bir işlem sürüyor');
  assert.equal(t.lineClass(), 'durum kotu');
  assert.equal(t.$('toast').textContent, 'Zaten bir işlem sürüyor');
  assert.equal(t.$('btnRepair').disabled, false);
  // The page's other fields are not refreshed after a failed job.
  assert.equal(t.shell.count('status'), 1);
});

test('a rejected check shows the unreachable line and unlocks the main button', async () => {
  const t = await startPage({ preflight: () => { throw 'indirilemedi: https://guncelleme.example/live/manifest.json'; } });
  assert.equal(t.line(), 'Sunucuya ulaşılamadı · indirilemedi: https://guncelleme.example/live/manifest.json');
  assert.equal(t.lineClass(), 'durum kotu');
  assert.equal(t.$('btnPlay').disabled, false);
  assert.equal(t.shell.count('duyurular'), 0);
});

test('the main button plays, the line says so through the refresh, and clicks meanwhile are ignored', async () => {
  const play = deferred();
  const status2 = deferred();
  const check = deferred();
  let preflights = 0;
  let statuses = 0;
  const t = await startPage({
    play: () => play.promise,
    status: () => (++statuses === 1 ? { ...STATUS } : status2.promise),
    preflight: () => (++preflights === 1 ? preflightReply() : check.promise),
  });
  assert.notEqual(t.click('btnPlay'), false);
  await t.settle();
  assert.equal(t.$('btnPlay').textContent, 'BAŞLATILIYOR');
  assert.equal(t.$('btnPlay').disabled, true);
  assert.equal(t.click('btnPlay'), false);
  t.click('btnRepair');
  t.click('mnOnar');
  await t.settle();
  assert.equal(t.shell.count('play'), 1);
  assert.equal(t.shell.count('repair'), 0);
  play.resolve(null);
  await t.settle();
  assert.equal(t.shell.count('status'), 2);
  assert.equal(t.line(), 'İyi oyunlar!');
  assert.equal(t.lineClass(), 'durum bitti');
  status2.resolve({ ...STATUS });
  await t.settle();
  assert.equal(t.shell.count('preflight'), 2);
  assert.equal(t.line(), 'İyi oyunlar!', 'the play line stands while the check runs');
  assert.equal(t.$('btnPlay').disabled, true, 'locked while the check runs');
  check.resolve(preflightReply({ up_to_date: false, bytes: 0, cuo_bytes: 3758096384 }));
  await t.settle();
  assert.equal(t.line(), 'Güncelleme var · 3.5 GB inecek');
  assert.equal(t.$('btnPlay').disabled, false);
  assert.equal(t.$('btnPlay').textContent, 'OYNA');
  assert.equal(t.shell.count('update'), 0, 'the check after a game start does not update by itself');
});

test('a failed play still checks again', async () => {
  const t = await startPage({ play: () => { throw 'Oyun istemcisi başlatılamadı (C:/x/ClassicUO.exe): erişim engellendi'; } });
  t.click('btnPlay');
  await t.settle();
  assert.equal(t.$('toast').textContent, 'Oyun istemcisi başlatılamadı (C:/x/ClassicUO.exe): erişim engellendi');
  assert.equal(t.shell.count('preflight'), 2);
  assert.equal(t.line(), 'Her şey güncel');
});

test('progress events are drawn in the status line and the bar', async (ctx) => {
  const cases = [
    [{ phase: 'manifest', done: 0, total: 1 }, 'Güncelleme denetleniyor', '2%'],
    [{ phase: 'ready', done: 1, total: 1 }, 'Hazır', '100%'],
    [{ phase: 'client', done: 1048576, total: 4194304 }, 'Oyun istemcisi indiriliyor · 1.0 MB / 4.0 MB', '25%'],
    [{ phase: 'patch', done: 0, total: 0 }, 'Dosyalar güncelleniyor · 0 B / 0 B', '2%'],
    // A run with nothing to rebuild reports one of one: the files are current, no bytes are counted.
    [{ phase: 'patch', label: 'Dosyalar güncel', done: 1, total: 1 }, 'Dosyalar güncel', '100%'],
    [{ phase: 'patch', done: 1, total: 2 }, 'Dosyalar güncelleniyor · 1 B / 2 B', '50%'],
    [{ phase: 'patch', done: 300, total: 200 }, 'Dosyalar güncelleniyor · 300 B / 200 B', '100%'],
    [{ phase: 'base', done: 3, total: 12 }, 'UO dosyaları hazırlanıyor · 3 / 12 dosya', '25%'],
    [{ phase: 'yeni_faz', done: 1, total: 2 }, 'yeni_faz', '50%'],
  ];
  const t = await startPage();
  for (const [payload, text, width] of cases) {
    await ctx.test(`${payload.phase} ${payload.done}/${payload.total}`, () => {
      t.shell.emit('progress', { label: 'etiket', ...payload });
      assert.equal(t.line(), text);
      assert.equal(t.lineClass(), 'durum indir');
      assert.equal(t.$('barFill').style.width, width);
      assert.equal(t.$('bar').hidden, false);
    });
  }
});

test('repair: its count in the line, and the file check before its update counted in files', async (ctx) => {
  for (const [count, text] of [[0, 'Bozuk dosya bulunmadı'], [3, '3 dosya yeniden indirildi']]) {
    await ctx.test(`reply ${count}`, async () => {
      const repair = deferred();
      const status2 = deferred();
      let statuses = 0;
      const t = await startPage({
        repair: () => repair.promise,
        status: () => (++statuses === 1 ? { ...STATUS } : status2.promise),
      });
      t.click('btnMenu');
      t.click('mnOnar');
      await t.settle();
      assert.equal(t.$('menu').hidden, true);
      assert.equal(t.$('btnPlay').textContent, 'ONARILIYOR');
      t.shell.emit('progress', { phase: 'patch', label: 'Denetleniyor: a.mul', done: 1, total: 4 });
      assert.equal(t.line(), 'Dosyalar güncelleniyor · 1 / 4 dosya');
      t.shell.emit('progress', { phase: 'manifest', label: 'm', done: 0, total: 1 });
      t.shell.emit('progress', { phase: 'patch', label: 'p', done: 2048, total: 4096 });
      assert.equal(t.line(), 'Dosyalar güncelleniyor · 2.0 KB / 4.0 KB');
      repair.resolve(count);
      await t.settle();
      assert.equal(t.line(), text);
      status2.resolve({ ...STATUS });
      await t.settle();
    });
  }
});

test('human writes byte counts short', () => {
  const t = require('./support/page').loadPage({
    scripts: ['dil.js', 'app.js'],
    setup(window) {
      window.tarvexShell = { core: { invoke: () => new Promise(() => {}), listen: () => new Promise(() => {}) } };
    },
  });
  const cases = [
    [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [10189, '10.0 KB'], [10240, '10 KB'],
    [3758096384, '3.5 GB'], [1099511627776, '1024 GB'], ['abc', '0 B'], [null, '0 B'], [undefined, '0 B'],
    [1024 * 1024 - 1, '1024 KB'], [1075, '1.0 KB'], [1076, '1.1 KB'],
  ];
  for (const [n, want] of cases) assert.equal(t.evaluate(`human(${JSON.stringify(n)})`), want, String(n));
});

test('a language switch redraws the line, restarts its clearing, and keeps the running job\'s label', async () => {
  const play = deferred();
  const t = await startPage({ play: () => play.promise, set_dil: () => { throw 'yazılamadı'; } });
  await t.clock.tick(3000);
  assert.equal(t.line(), 'Her şey güncel');
  t.click(t.page.document.querySelector('.dil [data-dil="en"]'));
  await t.settle();
  assert.equal(t.line(), 'Everything up to date');
  assert.equal(t.shell.last('set_dil').args.dil, 'en');
  assert.ok(t.page.document.querySelector('.dil [data-dil="en"]').classList.contains('secili'));
  assert.ok(t.page.document.querySelector('#settings [data-dil="en"]').classList.contains('secili'));
  assert.equal(t.page.document.querySelector('.dil [data-dil="tr"]').classList.contains('secili'), false);
  await t.clock.tick(4999);
  assert.equal(t.line(), 'Everything up to date');
  await t.clock.tick(1);
  assert.equal(t.line(), '');

  t.click('btnPlay');
  await t.settle();
  assert.equal(t.$('btnPlay').textContent, 'STARTING');
  t.click(t.page.document.querySelector('.dil [data-dil="tr"]'));
  await t.settle();
  assert.equal(t.$('btnPlay').textContent, 'BAŞLATILIYOR');
  assert.equal(t.$('btnPlay').disabled, true);
  play.resolve(null);
  await t.settle();
});

test('toasts: a newer one replaces the text and restarts the delay', async () => {
  const t = await startPage();
  t.page.evaluate(`toast('bozuk', true)`);
  await t.clock.tick(2000);
  t.page.evaluate(`toast('bilgi', false)`);
  assert.equal(t.$('toast').textContent, 'bilgi');
  assert.equal(t.$('toast').className, 'toast on');
  await t.clock.tick(2999);
  assert.equal(t.$('toast').className, 'toast on');
  await t.clock.tick(1);
  assert.equal(t.$('toast').className, 'toast');
});

test('folder choice', async (ctx) => {
  const firstRun = () => ({ ...STATUS, first_run: true, uo_dir: null });

  await ctx.test('a closed dialog sends no command', async () => {
    const t = await startPage({ status: firstRun });
    t.shell.dialogAnswer = () => null;
    t.click('btnPick');
    await t.settle();
    assert.equal(t.shell.dialogCalls.length, 1);
    assert.equal(t.shell.dialogCalls[0].directory, true);
    assert.equal(t.shell.dialogCalls[0].title, 'Ultima Online Classic Client klasörünü seçin');
    assert.equal(t.shell.count('set_uo_dir'), 0);
  });

  await ctx.test('a refused folder shows its summary in the first-run note', async () => {
    const t = await startPage({
      status: firstRun,
      set_uo_dir: () => ({ missing: ['(klasör yok)'], ok: false, summary: 'Bu klasörde eksik dosyalar var: (klasör yok)', warnings: [] }),
    });
    t.shell.dialogAnswer = () => 'D:/yanlis';
    t.click('btnPick');
    await t.settle();
    assert.deepEqual(t.shell.last('set_uo_dir').args, { path: 'D:/yanlis' });
    assert.equal(t.$('pickNote').textContent, 'Bu klasörde eksik dosyalar var: (klasör yok)');
    assert.equal(t.$('pickNote').className, 'not kotu');
    assert.equal(t.shell.count('status'), 1);
    assert.equal(t.shell.count('preflight'), 0);
  });

  await ctx.test('an accepted folder with warnings: one info toast, then the main panel, the check and its update', async () => {
    let statuses = 0;
    let preflights = 0;
    const t = await startPage({
      status: () => (++statuses === 1 ? firstRun() : { ...STATUS }),
      set_uo_dir: () => ({ missing: [], ok: true, summary: 'tamam', warnings: ['verdata.mul var', 'eski sürüm'] }),
      preflight: () => (++preflights === 1 ? preflightReply({ up_to_date: false, bytes: 5 }) : preflightReply()),
      update: () => null,
    });
    t.shell.dialogAnswer = () => 'D:/UO';
    t.click('btnPick');
    await t.settle();
    assert.equal(t.$('toast').textContent, 'verdata.mul var · eski sürüm');
    assert.equal(t.$('toast').className, 'toast on');
    assert.equal(t.$('kurulum').hidden, true);
    assert.equal(t.$('ana').hidden, false);
    assert.deepEqual(t.shell.names().filter((n) => ['status', 'set_uo_dir', 'preflight', 'update'].includes(n)),
      ['status', 'set_uo_dir', 'status', 'preflight', 'update', 'status', 'preflight']);
    assert.equal(t.line(), 'Her şey güncel');
  });

  await ctx.test('from the settings a refused folder shows in the folder check line', async () => {
    const t = await startPage({ set_uo_dir: () => ({ missing: ['a'], ok: false, summary: 'eksik: a', warnings: [] }) });
    t.shell.dialogAnswer = () => 'D:/x';
    t.click('btnPick2');
    await t.settle();
    assert.equal(t.$('uoSummary').textContent, 'eksik: a');
    assert.equal(t.$('uoSummary').className, 'kotu');
  });

  await ctx.test('a rejected set_uo_dir shows a toast and no check follows', async () => {
    const t = await startPage({ set_uo_dir: () => { throw 'config.json yazılamadı'; } });
    t.shell.dialogAnswer = () => 'D:/x';
    t.click('btnPick2');
    await t.settle();
    assert.equal(t.$('toast').textContent, 'config.json yazılamadı');
    assert.equal(t.$('toast').className, 'toast on kotu');
    assert.equal(t.shell.count('preflight'), 1);
  });
});

test('account editor: trimmed name stored, shown even when the store fails', async (ctx) => {
  for (const [name, fails, shown] of [['  ali veli  ', false, 'ali veli'], ['   ', false, '—'], ['deniz', true, 'deniz']]) {
    await ctx.test(JSON.stringify(name), async () => {
      const t = await startPage({ set_account: () => { if (fails) throw 'yazılamadı'; return null; } });
      t.click('btnDegistir');
      assert.ok(t.$('hesapMini').classList.contains('gizli'));
      assert.ok(t.$('hesapDuzen').classList.contains('acik'));
      assert.equal(t.page.document.activeElement, t.$('hesapGiris'));
      t.$('hesapGiris').value = name;
      const ev = t.key('Enter', t.$('hesapGiris'));
      assert.equal(ev.defaultPrevented, true);
      await t.settle();
      assert.deepEqual(t.shell.last('set_account').args, { name: name.trim() });
      assert.equal(t.$('hesapAd').textContent, shown);
      assert.equal(t.$('hesapMini').classList.contains('gizli'), false);
      assert.equal(t.$('hesapDuzen').classList.contains('acik'), false);
      assert.equal(t.$('toast').textContent, fails ? 'yazılamadı' : '');
    });
  }
});

test('document guards: links never navigate, no context menu outside inputs, Escape closes the menu first', async () => {
  const t = await startPage({ preflight: () => preflightReply({ shard: { ...preflightReply().shard, website: undefined, discord: undefined } }) });
  const doc = t.page.document;
  assert.equal(t.$('bagSite').getAttribute('href'), '#');
  const ev = new t.page.window.MouseEvent('click', { bubbles: true, cancelable: true });
  t.$('bagSite').querySelector('svg').dispatchEvent(ev);
  assert.equal(ev.defaultPrevented, true);
  assert.equal(t.shell.count('disari_ac'), 0);

  const menuEv = new t.page.window.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  t.$('durumSatir').dispatchEvent(menuEv);
  assert.equal(menuEv.defaultPrevented, true);
  const inputEv = new t.page.window.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  t.$('hesapGiris').dispatchEvent(inputEv);
  assert.equal(inputEv.defaultPrevented, false);
  const drag = new t.page.window.Event('dragstart', { bubbles: true, cancelable: true });
  doc.querySelector('.amblem').dispatchEvent(drag);
  assert.equal(drag.defaultPrevented, true);

  t.click('btnMenu');
  t.click('mnAyarlar');
  t.click('btnMenu');
  assert.equal(t.$('settings').hidden, false);
  assert.equal(t.$('menu').hidden, false);
  t.key('Escape');
  assert.equal(t.$('menu').hidden, true);
  assert.equal(t.$('settings').hidden, false);
  t.key('Escape');
  assert.equal(t.$('settings').hidden, true);
});

test('the title bar buttons minimise and close the window', async () => {
  const t = await startPage();
  t.click('btnKucult');
  t.click('btnKapat');
  await t.settle();
  assert.deepEqual(t.shell.windowCalls, ['minimize', 'close']);
});

test('an error line carries its whole text as its tooltip; other lines carry none', async () => {
  const hata = 'indirilemedi: https://guncelleme.example/live/manifest.json (bağlantı zaman aşımına uğradı)';
  let n = 0;
  const t = await startPage({ preflight: () => { if (++n === 1) throw hata; return {}; } });
  assert.equal(t.$('durumSatir').dataset.ip, `Sunucuya ulaşılamadı · ${hata}`);
  assert.equal(t.$('durumSatir').children.length, 1, 'the text stands in one inner line');
  t.page.evaluate("dilSec('en')");
  await t.settle();
  assert.equal(t.$('durumSatir').dataset.ip, `Cannot reach the server · ${hata}`);
  t.page.evaluate("hal('guncel')");
  assert.equal('ip' in t.$('durumSatir').dataset, false);
});

test('a language switch redraws the texts built from the status reply', async () => {
  const t = await startPage();
  assert.match(t.$('installInfo').textContent, /^Kurulu sürüm: 10 Eyl 2026 /);
  t.click(t.page.document.querySelector('#settings button[data-dil="en"]'));
  await t.settle();
  assert.match(t.$('installInfo').textContent, /^Installed: Sep 10, 2026 \d\d:\d\d · client 1\.0\.0\nC:\/Users/);
  assert.equal(t.$('appVersion').textContent, `Launcher ${STATUS.app_version}`);
  assert.equal(t.shell.count('status'), 1, 'from the stored reply, without asking again');
  t.click(t.page.document.querySelector('#settings button[data-dil="tr"]'));
  await t.settle();
  assert.match(t.$('installInfo').textContent, /^Kurulu sürüm: /);
});

test('the subtitle reads the same before and after the texts are written', async () => {
  const t = await startPage({}, { settleStart: false });
  const once = t.$('shard').textContent;
  await t.settle(10);
  for (const dil of ['tr', 'en']) {
    t.page.evaluate(`dilAyarla('${dil}'); metinleriYaz();`);
    assert.equal(t.$('shard').textContent, once, dil);
  }
});
