'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startPage, deferred, STATUS, preflightReply } = require('./support/shell');

const HOUR = 3600000;
const RELEASE = { version: '0.3.17', notes: 'notlar' };

test('hourly checks until a release is found; then the main button offers the install and the timer stops', async () => {
  let n = 0;
  const t = await startPage({ launcher_update_check: () => (++n < 3 ? null : RELEASE) });
  assert.equal(n, 1);
  assert.equal(t.$('btnPlay').textContent, 'OYNA');
  await t.clock.tick(HOUR - 1);
  assert.equal(n, 1);
  await t.clock.tick(1);
  assert.equal(n, 2);
  await t.clock.tick(HOUR);
  assert.equal(n, 3);
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLE');
  assert.ok(t.$('btnPlay').classList.contains('guncelle'));
  assert.equal(t.$('btnPlay').disabled, false);
  assert.equal(t.line(), 'Yeni launcher sürümü hazır · 0.3.17 · GÜNCELLE\'ye bas');
  assert.equal(t.lineClass(), 'durum yeni');
  await t.clock.tick(5 * HOUR);
  assert.equal(n, 3);
  assert.equal(t.line(), 'Yeni launcher sürümü hazır · 0.3.17 · GÜNCELLE\'ye bas', 'does not empty itself');
  t.click(t.page.document.querySelector('.dil [data-dil="en"]'));
  await t.settle();
  assert.equal(t.$('btnPlay').textContent, 'UPDATE');
  assert.equal(t.line(), 'New launcher version ready · 0.3.17 · press UPDATE');
});

test('silent checks fail silently', async () => {
  const t = await startPage({ launcher_update_check: () => { throw 'Could not fetch a valid release JSON from the remote'; } });
  await t.clock.tick(HOUR);
  assert.equal(t.shell.count('launcher_update_check'), 2);
  assert.equal(t.$('toast').className, 'toast');
  assert.equal(t.line(), '');
});

test('while a release waits the game side\'s idle lines give way to it', async () => {
  const update = deferred();
  let preflights = 0;
  const t = await startPage({
    launcher_update_check: () => RELEASE,
    update: () => update.promise,
    preflight: () => (++preflights === 2 ? preflightReply({ up_to_date: false, bytes: 100 }) : preflightReply()),
    set_uo_dir: () => ({ missing: [], ok: true, summary: 's', warnings: [] }),
  });
  const waiting = 'Yeni launcher sürümü hazır · 0.3.17 · GÜNCELLE\'ye bas';
  assert.equal(t.line(), waiting);
  // The check by hand finds the release again and does not check the game.
  t.click('btnMenu');
  t.click('mnDenetle');
  await t.settle();
  assert.equal(t.shell.count('preflight'), 1);
  assert.equal(t.line(), waiting);
  // A new folder's check and update end with the launcher line, not "ready to play".
  t.shell.dialogAnswer = () => 'D:/UO';
  t.click('btnPick2');
  await t.settle();
  assert.equal(t.line(), waiting, 'an update due is shown as the release');
  assert.equal(t.shell.count('update'), 1);
  t.shell.emit('progress', { phase: 'patch', label: 'p', done: 1, total: 2 });
  assert.equal(t.line(), 'Dosyalar güncelleniyor · 1 B / 2 B');
  update.resolve(null);
  await t.settle();
  assert.equal(t.line(), waiting);
  await t.clock.tick(10000);
  assert.equal(t.line(), waiting);
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLE');
});

test('a release found during a job: the job\'s progress takes the line back, its end shows the release', async () => {
  const play = deferred();
  let n = 0;
  const t = await startPage({ launcher_update_check: () => (++n === 1 ? null : RELEASE), play: () => play.promise });
  t.click('btnPlay');
  await t.settle();
  await t.clock.tick(HOUR);
  assert.equal(t.line(), 'Yeni launcher sürümü hazır · 0.3.17 · GÜNCELLE\'ye bas');
  assert.equal(t.$('btnPlay').textContent, 'BAŞLATILIYOR');
  t.shell.emit('progress', { phase: 'ready', label: 'Hazır', done: 1, total: 1 });
  assert.equal(t.line(), 'Hazır');
  play.resolve(null);
  await t.settle();
  assert.equal(t.line(), 'Yeni launcher sürümü hazır · 0.3.17 · GÜNCELLE\'ye bas');
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLE');
  assert.equal(t.$('btnPlay').disabled, false);
});

test('the check by hand: launcher first, then the game; its failure is shown but the game check follows', async (ctx) => {
  await ctx.test('no release, no error: nothing said about the launcher', async () => {
    const check = deferred();
    let preflights = 0;
    const t = await startPage({ preflight: () => (++preflights === 1 ? preflightReply() : check.promise) });
    await t.clock.tick(5000);
    t.click('btnMenu');
    t.click('mnDenetle');
    assert.equal(t.line(), 'Güncellemeler kontrol ediliyor…');
    await t.settle();
    assert.equal(t.line(), 'Güncellemeler kontrol ediliyor…');
    assert.equal(t.$('btnPlay').disabled, true);
    // A second check while one runs is ignored.
    t.click('btnMenu');
    t.click('mnDenetle');
    await t.settle();
    assert.equal(t.shell.count('launcher_update_check'), 2);
    assert.equal(t.shell.count('preflight'), 2);
    check.resolve(preflightReply());
    await t.settle();
    assert.equal(t.line(), 'Her şey güncel');
    assert.equal(t.$('toast').className, 'toast');
  });

  await ctx.test('a failing feed by hand: error toast, then the game check', async () => {
    let n = 0;
    const t = await startPage({ launcher_update_check: () => { if (++n > 1) throw 'feed kapalı'; return null; } });
    t.click('btnMenu');
    t.click('mnDenetle');
    await t.settle();
    assert.equal(t.$('toast').textContent, 'feed kapalı');
    assert.equal(t.$('toast').className, 'toast on kotu');
    assert.equal(t.shell.count('preflight'), 2);
    assert.equal(t.line(), 'Her şey güncel');
  });

  await ctx.test('a second check during the launcher check is ignored', async () => {
    const feed = deferred();
    let n = 0;
    const t = await startPage({ launcher_update_check: () => (++n === 1 ? null : feed.promise) });
    t.click('btnMenu');
    t.click('mnDenetle');
    await t.settle();
    t.click('btnMenu');
    t.click('mnDenetle');
    await t.settle();
    assert.equal(n, 2);
    feed.resolve(null);
    await t.settle();
    assert.equal(t.shell.count('preflight'), 2);
  });
});

test('installing: button locked, download and install drawn, subscriptions in place before the command', async () => {
  const apply = deferred();
  let listenersAtApply = null;
  const t = await startPage({
    launcher_update_check: () => RELEASE,
    launcher_update_apply: () => {
      listenersAtApply = Object.keys(t.shell.listeners).filter((k) => t.shell.listeners[k].length > 0).sort();
      return apply.promise;
    },
  });
  t.click('btnPlay');
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLENİYOR');
  assert.ok(t.$('btnPlay').classList.contains('calisiyor'));
  assert.equal(t.$('btnPlay').classList.contains('guncelle'), false);
  assert.equal(t.$('btnPlay').disabled, true);
  assert.equal(t.line(), 'Launcher indiriliyor');
  assert.equal(t.$('bar').hidden, false);
  assert.equal(t.$('barFill').style.width, '0%', 'a new download starts from an empty line');
  await t.settle();
  assert.deepEqual(listenersAtApply, ['launcher_update_install', 'launcher_update_progress', 'progress']);
  assert.equal(t.shell.count('play'), 0);

  t.shell.emit('launcher_update_progress', [10, 30]);
  assert.equal(t.line(), 'Launcher indiriliyor · 10 B / 30 B');
  assert.match(t.$('barFill').style.width, /^33\.33/);
  t.shell.emit('launcher_update_progress', [30, 30]);
  assert.equal(t.$('barFill').style.width, '100%');
  t.shell.emit('launcher_update_progress', [10, 30]);
  t.shell.emit('launcher_update_progress', [2048, null]);
  assert.equal(t.line(), 'Launcher indiriliyor · 2.0 KB');
  assert.match(t.$('barFill').style.width, /^33\.33/, 'no total: the bar keeps the width it had');
  t.shell.emit('launcher_update_progress', [0, 0]);
  assert.equal(t.line(), 'Launcher indiriliyor · 0 B');
  assert.match(t.$('barFill').style.width, /^33\.33/);
  t.shell.emit('launcher_update_install', null);
  assert.equal(t.line(), 'Launcher kuruluyor, birazdan yeniden başlayacak…');
  assert.equal(t.$('barFill').style.width, '100%');
  assert.equal(t.$('bar').hidden, false);

  t.page.evaluate('selfUpdateApply()');
  await t.settle();
  assert.equal(t.shell.count('launcher_update_apply'), 1, 'a second install is ignored');
});

test('a failed install offers the install again and ends both subscriptions', async () => {
  const t = await startPage({
    launcher_update_check: () => RELEASE,
    launcher_update_apply: () => { throw '`Download request failed with status: 404 Not Found`'; },
  });
  t.click('btnPlay');
  await t.settle();
  assert.deepEqual(t.shell.unlistened.sort(), ['launcher_update_install', 'launcher_update_progress']);
  assert.equal(t.line(), 'Güncelleme başarısız · `Download request failed with status: 404 Not Found`');
  assert.equal(t.lineClass(), 'durum kotu');
  assert.equal(t.$('toast').textContent, '`Download request failed with status: 404 Not Found`');
  assert.equal(t.$('btnPlay').textContent, 'GÜNCELLE');
  assert.equal(t.$('btnPlay').disabled, false);
  await t.clock.tick(2 * HOUR);
  assert.equal(t.shell.count('launcher_update_check'), 1, 'the hourly check stays stopped');
  t.click('btnPlay');
  await t.settle();
  assert.equal(t.shell.count('launcher_update_apply'), 2);
});

test('an install answered null (no release offered any more) gives the play button back', async () => {
  const t = await startPage({ launcher_update_check: () => RELEASE, launcher_update_apply: () => null });
  t.click('btnPlay');
  await t.settle();
  assert.deepEqual(t.shell.unlistened.sort(), ['launcher_update_install', 'launcher_update_progress']);
  assert.equal(t.$('btnPlay').textContent, 'OYNA');
  assert.equal(t.$('btnPlay').disabled, false);
  assert.equal(t.line(), 'Her şey güncel');
  assert.equal(t.shell.count('preflight'), 2);
  await t.clock.tick(HOUR);
  assert.equal(t.shell.count('launcher_update_check'), 2, 'looks for a release again');
});

test('the first launcher check waits for the start-up check and its update', async () => {
  const update = deferred();
  let preflights = 0;
  const t = await startPage({
    status: () => ({ ...STATUS }),
    preflight: () => (++preflights === 1 ? preflightReply({ up_to_date: false }) : preflightReply()),
    update: () => update.promise,
  });
  assert.equal(t.shell.count('launcher_update_check'), 0);
  update.resolve(null);
  await t.settle();
  assert.equal(t.shell.count('launcher_update_check'), 1);
});
