'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame, gameKeys } = require('../harness/game_vm.js');

const GAME_KEYS = [
  'players', 'world', 'seedbest', 'vpos', 'vsfx', 'vmus', 'name', 'welcome', 'best', 'best-normal',
  'best-beginner', 'diff2', 'skisnd', 'turbo', 'sway', 'fog2', 'rain', 'time', 'aurora', 'robots',
  'smooth', 'theme', 'flag', 'p2flag', 'p2gear', 'profiles', 'slots', 'achievements', 'stats', 'scarf',
].map((k) => 'dozizoza-' + k);

test('older keys move to the current prefix unless the new key exists', () => {
  const rows = [
    { store: { 'brisko-name': 'Bob' }, want: { 'dozizoza-name': 'Bob' } },
    { store: { 'brisko-name': 'Bob', 'dozizoza-name': 'Ann' }, want: { 'dozizoza-name': 'Ann' } },
    { store: { 'ombel-hollen-theme': 'classic' }, want: { 'dozizoza-theme': 'classic' } },
    { store: { 'ombel-hollen-vpos': '40', 'brisko-vpos': '70' }, want: { 'dozizoza-vpos': '40' } },
  ];
  for (const row of rows) {
    const g = loadGame({ store: row.store });
    for (const [k, v] of Object.entries(row.want)) assert.equal(g.store.get(k), v, JSON.stringify(row.store));
    const left = [...g.store.keys()].filter((k) => k.startsWith('brisko-') || k.startsWith('ombel-hollen-'));
    assert.deepEqual(left, [], 'old keys are removed');
  }
  assert.equal(loadGame({ store: { 'ombel-hollen-theme': 'classic' } }).run('THEME'), 'classic');
});

test('an old key stays when its value could not be copied', () => {
  const g = loadGame({ store: { 'brisko-name': 'Bob' }, refuse: 'quota' });
  assert.equal(g.store.get('brisko-name'), 'Bob');
  assert.equal(g.store.has('dozizoza-name'), false);
});

test('every key falls back to its default on bad stored values', () => {
  const rows = [
    ['players', '3', 'NP', 1],
    ['players', '2', 'NP', 2],
    ['world', '{bad', 'JSON.stringify(WORLD)', '{"mode":"classic","custom":""}'],
    ['world', '{"mode":"weird","custom":"12a3"}', 'JSON.stringify(WORLD)', '{"mode":"classic","custom":"123"}'],
    ['world', '{"mode":"custom","custom":"' + '9'.repeat(30) + '"}', 'WORLD.custom.length', 24],
    ['seedbest', '{"normal|Seed 5":{"dist":1},"pro|Daily 2026-12-18":{"dist":5,"pts":7,"name":"A"},"x":3}',
      'JSON.stringify(SB)', '{"pro|Daily 2026-12-18":{"dist":5,"pts":7,"name":"A"}}'],
    ['seedbest', '[1,2]', 'Object.keys(SB).length', 0],
    ['vpos', 'abc', 'VF', 0.3],
    ['vpos', '95', 'VF', 0.3],
    ['vpos', '12.5', 'VF', 0.3],
    ['vpos', '55', 'VF', 0.55],
    ['vsfx', 'loud', 'VS', 0.5],
    ['vsfx', '0.2', 'VS', 0.2],
    ['vmus', '', 'VM', 0.5],
    ['vmus', '7', 'VM', 1],
    ['best', '[]', 'JSON.stringify(HIP)', '{"dist":0,"style":0,"name":""}'],
    ['best', '{"dist":"far","style":12,"name":3}', 'JSON.stringify(HIP)', '{"dist":0,"style":12,"name":""}'],
    ['diff2', 'hard', 'DIFF', 'normal'],
    ['diff2', 'pro', 'HI === HIP', true],
    ['skisnd', 'x', 'SKISND', true],
    ['skisnd', 'off', 'SKISND', false],
    ['turbo', 'yes', 'TURBO', false],
    ['sway', '0', 'SWAY', true],
    ['fog2', '1', 'FOG', false],
    ['rain', 'on', 'RAIN', true],
    ['time', 'dusk', 'NIGHT', false],
    ['time', 'night', 'NIGHT', true],
    ['aurora', 'sometimes', 'AUR', 'auto'],
    ['aurora', 'off', 'AUR', 'off'],
    ['robots', '0', 'ROBOS', 'humans'],
    ['robots', 'mix', 'ROBOS', 'mix'],
    ['robots', 'cats', 'ROBOS', 'robots'],
    ['smooth', 'true', 'SMOOTH', false],
    ['theme', 'neon', 'THEME', 'gnomeg'],
    ['theme', 'win10d', 'THEME', 'win10d'],
    ['flag', 'atlantis', 'FLAG', 'none'],
    ['flag', 'norway', 'FLAG', 'norway'],
    ['p2flag', 'mars', 'P2FLAG', 'none'],
    ['p2gear', '[1,2]', 'JSON.stringify(P2G)', '["none","blue","none","none","husky","none"]'],
    ['p2gear', '["red","green","santa","beer"]', 'JSON.stringify(P2G)', '["red","green","santa","beer","husky","none"]'],
    ['profiles', 'nope', 'Object.keys(PROF).join()', 're. razodovi'],
    ['slots', '"x"', 'SLOTS.join("|")', 'Re. Razodovi||||'],
    ['slots', '["  Ann  ", 7, "' + 'z'.repeat(30) + '"]', 'SLOTS.join("|")', 'Ann|Re. Razodovi|' + 'z'.repeat(24) + '||'],
    ['name', 'Ombel', 'PNAME', 'Re. Razodovi'],
  ];
  for (const [key, value, expr, want] of rows) {
    const g = loadGame({ store: { ['dozizoza-' + key]: value } });
    assert.deepEqual(g.run(expr), want, key + ' = ' + value);
  }
});

test('the Normal best falls back to the older key only when absent or empty', () => {
  const old = '{"dist":50,"style":9,"name":"Old"}';
  assert.equal(loadGame({ store: { 'dozizoza-best-beginner': old } }).run('HIN.dist'), 50);
  assert.equal(loadGame({ store: { 'dozizoza-best-normal': '', 'dozizoza-best-beginner': old } }).run('HIN.dist'), 50);
  const both = { 'dozizoza-best-normal': '{"dist":70}', 'dozizoza-best-beginner': old };
  assert.equal(loadGame({ store: both }).run('HIN.dist'), 70);
});

test('a scripted session leaves only the game keys and the zoom key', () => {
  const g = loadGame({ store: { htmlZoom: '110%' } });
  const $ = (id) => g.doc.getElementById(id);
  $('wnm').value = 'Kim';
  $('wgo').click();
  g.run('setPlayers(2)');
  $('go').click();
  g.run('withP(1, () => { SKI = "red"; })');
  g.frame(g.clock.t + 16);
  g.run('pauseGame()');
  $('bSw').click();
  const field = g.doc.querySelector('#prl input[placeholder="New profile name"]');
  field.value = 'Lee';
  field.nextElementSibling.click();
  assert.equal(g.doc.getElementById('prm').textContent, 'Created. Switch after your run.');
  g.run('resetRun(); setPlayers(1)');
  $('bQt2').click();
  $('bQt2').click();
  g.advance(300);
  const keys = [...g.store.keys()];
  for (const k of keys) assert.ok(GAME_KEYS.includes(k) || k === 'htmlZoom', 'unexpected key ' + k);
  assert.ok(gameKeys(g.store).length > 5);
  assert.equal(g.store.get('htmlZoom'), '110%');
  assert.equal(JSON.parse(g.store.get('dozizoza-p2gear'))[1], 'red');
});

test('a refusing local storage only loses persistence', () => {
  for (const refuse of ['all', 'writes']) {
    const g = loadGame({ refuse, store: { 'dozizoza-name': 'Kim' } });
    assert.deepEqual(g.logs.filter((l) => l[0] === 'error'), [], refuse);
    assert.equal(g.doc.getElementById('wlc').hidden, refuse === 'all' ? false : true, refuse);
    g.doc.getElementById('wnm').value = 'Kim';
    g.doc.getElementById('wgo').click();
    g.doc.getElementById('go').click();
    assert.equal(g.run('PL[0].mode'), 'play', refuse);
    assert.equal(g.frame(g.clock.t + 16), 1);
    assert.equal(g.raf.length, 1, 'the loop goes on');
  }
});
