'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

function withProfiles(profiles, name, extra = {}) {
  const map = {};
  for (const [k, v] of Object.entries(profiles)) map[k] = v;
  return loadGame({
    store: Object.assign({
      'dozizoza-profiles': JSON.stringify(map),
      'dozizoza-slots': JSON.stringify(Object.keys(profiles).concat(['', '', '', '', '']).slice(0, 5)),
      'dozizoza-name': name,
    }, extra),
  });
}

test('stored profile ids map to what the game wears', () => {
  const rows = [
    [{ ski: 'dark' }, 'SKI', 'blue'],
    [{ ski: 'surfgold' }, 'SKI', 'surfcool'],
    [{ ski: 'surf_black' }, 'SKI', 'surf'],
    [{ ski: 'rocket' }, 'SKI', 'blue'],
    [{ ski: 'surf_red' }, 'SKI', 'surf_red'],
    [{ char: 'fox' }, 'CHAR', 'ombel'],
    [{ char: 'fox', ach: { dingo: 1 } }, 'CHAR', 'fox'],
    [{ char: 'rabbit', codes: { wabbit: 1 } }, 'CHAR', 'rabbit'],
    [{ char: 'husky' }, 'CHAR', 'husky'],
    [{ char: 'dragon' }, 'CHAR', 'ombel'],
    [{ ach: { pyro: 1 } }, 'WP', 'flame'],
    [{ wp: 'saw', ach: { pyro: 1 } }, 'WP', 'saw'],
    [{ scarf: 'beer' }, '[SCARF, WP].join()', 'none,beer'],
    [{ ach: { gold: 1, peak: 1 } }, 'SCARF', 'gold'],
    [{ ach: { legend: 1 } }, 'SCARF', 'red'],
    [{ ach: { space: 1 } }, 'HAT', 'santa'],
    [{ ach: { mlegend: 1 } }, '!!GOT.boarders', true],
    [{ flag: 'japan' }, 'FLAG', 'japan'],
    [{ flag: 'mordor' }, 'FLAG', 'none'],
    [{ bday: '2001-02-30' }, 'BDAY', ''],
    [{ stat: { trees: 4 } }, 'JSON.stringify(STAT)', '{"tricks":0,"cannon":0,"super":0,"trees":4}'],
  ];
  for (const [recd, expr, want] of rows) {
    const g = withProfiles({ ann: recd }, 'Ann');
    assert.deepEqual(g.run(expr), want, JSON.stringify(recd));
  }
});

test('a record without a flag takes the stored flag on the first load only', () => {
  const g = withProfiles({ ann: {}, bob: {} }, 'Ann', { 'dozizoza-flag': 'norway' });
  assert.equal(g.run('FLAG'), 'norway');
  g.run('loadProfile("Bob")');
  assert.equal(g.run('FLAG'), 'none');
});

test('the current name takes its own slot, the first free one, or slot 1', () => {
  const rows = [
    [['Ann', 'Bob', '', '', ''], 'bob', ['Ann', 'bob', '', '', '']],
    [['Ann', '', 'Cid', '', ''], 'Dee', ['Ann', 'Dee', 'Cid', '', '']],
    [['A', 'B', 'C', 'D', 'E'], 'Zed', ['Zed', 'B', 'C', 'D', 'E']],
  ];
  for (const [slots, name, want] of rows) {
    const g = loadGame({ store: { 'dozizoza-slots': JSON.stringify(slots), 'dozizoza-name': name } });
    assert.deepEqual(JSON.parse(g.store.get('dozizoza-slots')), want);
    assert.equal(g.doc.getElementById('ovH').textContent, 'Welcome Back!');
  }
});

test('renaming keeps or moves the record and refuses a taken name', () => {
  const g = withProfiles({ bob: { ach: { air: 1 } }, ann: {} }, 'Bob');
  assert.equal(g.run('renameProf(0, "  bob ")'), true);
  assert.equal(g.run('SLOTS[0]'), 'bob');
  assert.ok(g.run('!!PROF["bob"].ach.air'), 'same record');
  assert.equal(g.run('renameProf(0, "ANN")'), false);
  assert.equal(g.doc.getElementById('prm').textContent, 'That name is already taken.');
  assert.equal(g.run('renameProf(0, "")'), false);
  assert.equal(g.doc.getElementById('prm').textContent, 'Type a name first.');
  g.advance(3500);
  assert.equal(g.doc.getElementById('prm').textContent, '');
  assert.equal(g.run('renameProf(0, "Robert")'), true);
  const stored = JSON.parse(g.store.get('dozizoza-profiles'));
  assert.equal(stored.bob, undefined);
  assert.equal(stored.robert.ach.air, 1);
  assert.equal(g.store.get('dozizoza-name'), 'Robert');
  assert.equal(g.run('PK'), 'robert');
});

test('profiles cannot be switched, renamed or deleted during a run', () => {
  const g = withProfiles({ ann: {}, bob: {} }, 'Ann');
  g.doc.getElementById('go').click();
  const rows = [
    ['pickProf("Bob")', 'Finish your run to switch profiles.'],
    ['renameProf(0, "Zed")', 'Finish your run to rename.'],
    ['delProf(1)', 'Finish your run to delete.'],
  ];
  for (const [call, msg] of rows) {
    g.run(call);
    assert.equal(g.doc.getElementById('prm').textContent, msg);
  }
  assert.equal(g.run('PK'), 'ann');
  g.run('createProf(2, "Cid")');
  assert.equal(g.doc.getElementById('prm').textContent, 'Created. Switch after your run.');
  assert.equal(g.run('PK'), 'ann');
});

test('the last profile cannot be deleted; deleting the active one loads the next first', () => {
  const g = withProfiles({ ann: { ach: { air: 1, ouch: 1 }, hat: 'bucket' }, bob: { ach: { hop: 1 } } }, 'Ann');
  g.run('delProf(0)');
  assert.equal(g.run('SLOTS[0]'), 'Ann', 'the first click only arms');
  g.run('openProf()');
  assert.ok([...g.doc.querySelectorAll('#prl button')].some((b) => b.textContent === 'Delete'));
  g.run('delProf(0); delProf(0)');
  assert.deepEqual(g.run('[SLOTS[0], PK, HAT]'), ['', 'bob', 'none']);
  const stored = JSON.parse(g.store.get('dozizoza-profiles'));
  assert.equal(stored.ann, undefined);
  assert.deepEqual(stored.bob.ach, { hop: 1 }, 'nothing of the deleted profile is saved into the next');
  assert.equal(g.store.get('dozizoza-name'), 'bob');
  g.run('delProf(1); delProf(1)');
  assert.equal(g.run('SLOTS[1]'), 'bob', 'the last profile stays');
  const del = [...g.doc.querySelectorAll('#prl button')].find((b) => b.textContent === 'Delete');
  assert.equal(del.disabled, true);
});

test('older achievements are adopted only while no profile exists', () => {
  const legacy = { 'dozizoza-achievements': '{"air":1}', 'dozizoza-stats': '{"tricks":3}', 'dozizoza-scarf': 'red' };
  const fresh = loadGame({ store: Object.assign({ 'dozizoza-name': 'Kim' }, legacy) });
  assert.deepEqual(fresh.run('[!!GOT.air, STAT.tricks, SCARF]'), [true, 3, 'red']);
  assert.equal(JSON.parse(fresh.store.get('dozizoza-profiles')).kim.ach.air, 1);
  fresh.run('createProf(1, "Lee")');
  assert.deepEqual(fresh.run('[PK, !!GOT.air, SCARF]'), ['lee', false, 'none']);

  const existing = withProfiles({ ann: {} }, 'Kim', legacy);
  assert.deepEqual(existing.run('[PK, !!GOT.air]'), ['kim', false]);
});

test('user text is kept as text, never as a key of a plain object or markup', () => {
  const g = loadGame({ store: { 'dozizoza-name': '__proto__' } });
  assert.equal(g.run('PK'), '__proto__');
  const stored = JSON.parse(g.store.get('dozizoza-profiles'));
  assert.ok(Object.prototype.hasOwnProperty.call(stored, '__proto__'));
  const again = loadGame({ store: Object.fromEntries(g.store) });
  assert.equal(again.run('Object.keys(PROF).join()'), '__proto__');

  const h = loadGame({ store: { 'dozizoza-name': 'constructor' } });
  assert.equal(h.run('typeof PROF.constructor'), 'object', 'a profile of its own, not the Object constructor');

  const tag = '<img src=x onerror="window.hit=1">';
  const t = loadGame({ store: { 'dozizoza-name': 'Ann' } });
  t.run('openProf(); createProf(1, ' + JSON.stringify(tag) + ')');
  assert.equal(t.doc.querySelector('#prl img'), null);
  assert.ok(t.doc.getElementById('prl').textContent.includes(tag.slice(0, 24)));
  assert.equal(t.doc.getElementById('pas').textContent, tag.slice(0, 24));
});

test('the welcome dialog names slot 1 and then gives way to the start screen', () => {
  const g = loadGame();
  const $ = (id) => g.doc.getElementById(id);
  assert.deepEqual([$('wlc').hidden, $('col').hidden], [false, true]);
  $('go').click();
  assert.equal(g.run('PL[0].mode'), 'idle', 'no start while the dialog is open');
  $('wnm').value = '   ';
  $('wgo').click();
  assert.equal($('wmsg').textContent, 'Type a name first.');
  $('wnm').value = '  Kim the very long named skier  ';
  $('wnm').dispatchEvent(new g.win.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  assert.deepEqual([$('wlc').hidden, $('col').hidden], [true, false]);
  assert.equal(g.store.get('dozizoza-name'), 'Kim the very long named');
  assert.equal(g.store.has('dozizoza-welcome'), false);
  assert.equal(JSON.parse(g.store.get('dozizoza-slots'))[0], 'Kim the very long named');
  assert.equal($('ovH').textContent, 'Welcome Back!');
  const next = loadGame({ store: Object.fromEntries(g.store) });
  assert.equal(next.doc.getElementById('wlc').hidden, true, 'no welcome on the next start');
});

test('birthdays: valid dates only, and 29 February on the 28th of a common year', () => {
  const g = loadGame({ now: Date.UTC(2027, 1, 28, 12) - 1000 });
  const rows = [
    ['2000-02-29', true], ['2001-02-29', false], ['1899-12-31', false], ['1900-01-01', true],
    ['2027-02-28', true], ['2027-03-01', false], ['2020-13-01', false], ['20-01-01', false], [null, false],
  ];
  for (const [d, want] of rows) assert.equal(g.run('bdayOk(' + JSON.stringify(d) + ')'), want, String(d));
  g.run('BDAY = "2000-02-29"');
  assert.equal(g.run('isBirthday()'), true);
  const leap = loadGame({ now: Date.UTC(2028, 1, 28, 12) });
  leap.run('BDAY = "2000-02-29"');
  assert.equal(leap.run('isBirthday()'), false);
});

test("player 2's gear survives a restart with all six elements", () => {
  const g = loadGame({ store: { 'dozizoza-name': 'Kim', 'dozizoza-players': '2' } });
  g.run('withP(1, () => { SCARF = "blue"; HATX = "monocle"; CHAR = "husky"; })');
  assert.equal(g.run('cp'), 0);
  const next = loadGame({ store: Object.fromEntries(g.store) });
  assert.deepEqual(next.run('P2G'), ['blue', 'blue', 'none', 'none', 'husky', 'monocle']);
  assert.equal(next.run('withP(1, () => HATX) + "/" + HATX'), 'monocle/none');
});
