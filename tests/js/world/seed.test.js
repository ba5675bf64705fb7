'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { refHash, floatHash, refSeed, world, mulberry32 } = require('./ref.js');

test('hash: fixed inputs, taken as 32-bit integers', () => {
  const g = world();
  const table = [
    [[0, 0, 0], 0],
    [[1, 2, 3], 0.5932219938840717],
    [[-1, -1, -1], 0.23184782941825688],
    [[2147483647, -2147483648, 7], 0.1727101223077625],
    // 2^32 + 5 wraps to 5; fractions are cut toward zero.
    [[4294967301, 2.9, -3.9], 0.800554798450321],
    [[5, 2, -3], 0.800554798450321],
    [[123456, -654321, 1], 0.12971472274512053],
    [[9, -20, 78], 0.6292203071061522],
  ];
  for (const [args, want] of table) {
    assert.equal(g.win.hash(...args), want, 'hash(' + args + ')');
    assert.equal(refHash(...args), want, 'reference hash(' + args + ')');
  }
});

test('hash: equal to the BigInt reference on random inputs, where float multiplies are not', () => {
  const g = world();
  const rnd = mulberry32(2026);
  const int = () => Math.floor((rnd() - 0.5) * 2 ** 32);
  let floatDiffers = 0;
  const n = 4000;
  for (let i = 0; i < n; i++) {
    // Small, world-sized and full-range arguments alike.
    const a = i % 3 === 0 ? Math.floor(rnd() * 2000) - 1000 : int();
    const b = i % 3 === 1 ? Math.floor(rnd() * 200000) : int();
    const c = i % 2 ? Math.floor(rnd() * 100) : int();
    const want = refHash(a, b, c);
    const got = g.win.hash(a, b, c);
    if (got !== want) assert.fail('hash(' + [a, b, c] + ') = ' + got + ', reference ' + want);
    if (floatHash(a, b, c) !== want) floatDiffers++;
  }
  assert.ok(floatDiffers > n * 0.9, 'a float-multiply hash differs on most inputs (' + floatDiffers + ' of ' + n + ')');
});

test('strSeed: FNV-1a over the characters, signed 32-bit', () => {
  const g = world();
  const table = [
    ['', -2128831035],
    ['a', -468965076],
    ['abc', 440920331],
    ['daily-2026-12-18', 865836873],
    ['seed-1', -697179514],
    ['seed-8675309', -193092791],
    ['é', 1812687940],
    // One code unit per character: the first of a surrogate pair.
    ['😀', 931276136],
  ];
  for (const [text, want] of table) {
    assert.equal(g.win.strSeed(text), want, JSON.stringify(text));
    assert.equal(refSeed(text), want, 'reference ' + JSON.stringify(text));
  }
  const rnd = mulberry32(7);
  for (let i = 0; i < 2000; i++) {
    let t = '';
    const len = Math.floor(rnd() * 30);
    for (let j = 0; j < len; j++) t += String.fromCharCode(32 + Math.floor(rnd() * 0x2fff));
    const want = refSeed(t);
    const got = g.win.strSeed(t);
    if (got !== want) assert.fail('strSeed(' + JSON.stringify(t) + ') = ' + got + ', reference ' + want);
  }
});

test('day key, custom key, world key, dates shown as MM/DD/YYYY, seed difficulty', () => {
  const g = world({ now: new Date(2026, 0, 5, 23, 59).getTime() - 1000 });
  assert.equal(g.run('dayKey()'), '2026-01-05');
  const keys = [
    [{ mode: 'classic', custom: '77' }, '77', ''],
    [{ mode: 'daily', custom: '' }, '1', 'Daily 2026-01-05'],
    [{ mode: 'custom', custom: '' }, '1', 'Seed 1'],
    [{ mode: 'custom', custom: '  0042 ' }, '0042', 'Seed 0042'],
  ];
  for (const [w, ck, wk] of keys) {
    g.run('WORLD = ' + JSON.stringify(w));
    assert.equal(g.run('customKey()'), ck);
    assert.equal(g.run('worldKey()'), wk);
  }
  assert.equal(g.run('showDate("Daily 2026-01-05")'), 'Daily 01/05/2026');
  assert.equal(g.run('showDate("2026-12-18 and 2027-01-02")'), '12/18/2026 and 01/02/2027');
  assert.equal(g.run('showDate("Seed 12345678")'), 'Seed 12345678');

  for (const [key, want] of [['1', 'normal'], ['2', 'normal'], ['3', 'pro'], ['42', 'normal'], ['8675309', 'pro'],
    ['123456789012345678901234', 'pro']]) {
    assert.equal(g.run('seedDiff(' + JSON.stringify(key) + ')'), want, key);
    assert.equal(refHash(refSeed('diff-' + key), 7, 9) < 0.5 ? 'normal' : 'pro', want, 'reference ' + key);
  }
});

test('applyWorld: parameters per mode; a seed of 0 becomes 1; an unchanged world keeps its plan', () => {
  const g = world();
  const params = () => g.run('[SD, SXA, SP1, SP2]');
  g.run('WORLD = { mode: "classic", custom: "" }; applyWorld()');
  assert.deepEqual(params(), [0, 0, 0, 0]);

  g.run('WORLD = { mode: "daily", custom: "" }; applyWorld()');
  const day = refSeed('daily-' + g.run('dayKey()'));
  assert.deepEqual(params(), [day, 1, refHash(day, 11, 5) * 6.2832, refHash(day, 12, 5) * 6.2832]);

  g.run('WORLD = { mode: "custom", custom: "" }; applyWorld()');
  assert.equal(params()[0], refSeed('seed-1'), 'an empty seed is the seed "1"');

  g.run('laneG(20000)');
  const steps = g.run('PLN[0].length');
  assert.equal(steps, 1252, 'steps 0 to 1,251: the one after y as well');
  g.run('applyWorld()');
  assert.equal(g.run('PLN[0].length'), steps, 'nothing changed: the plan stays');

  g.run('WORLD = { mode: "custom", custom: "9" }; applyWorld()');
  assert.deepEqual(g.run('[PLN[0].length, PLN[1].length, LIFT.xs.length]'), [470, 470, 26],
    'a new world cuts the plans back; rebuilding the lift plans both lanes to its bottom station');

  g.run('var keepSeed = strSeed; strSeed = () => 0; WORLD = { mode: "custom", custom: "5" }; applyWorld(); strSeed = keepSeed');
  assert.equal(params()[0], 1);
});

test('the stored world shows before the first start', () => {
  const g = world({ store: { 'dozizoza-name': 'Kim', 'dozizoza-world': '{"mode":"custom","custom":"31337"}' } });
  g.run('obs(0, 5)');
  assert.equal(g.run('SD'), refSeed('seed-31337'), 'the first look at the slope applies the stored world');
});

test('world change: stored at once, applied when no run is live, else at the next start', () => {
  const g = world();
  g.run('WORLD = { mode: "custom", custom: "3" }; worldChanged()');
  assert.equal(g.store.get('dozizoza-world'), '{"mode":"custom","custom":"3"}');
  assert.equal(g.run('SD'), refSeed('seed-3'));
  assert.equal(g.run('DIFF'), 'pro', 'seed 3 chooses Professional at once while idle');

  g.doc.getElementById('go').click();
  assert.equal(g.run('s.mode'), 'play');
  assert.equal(g.run('s.world'), 'Seed 3');
  g.run('WORLD = { mode: "custom", custom: "42" }; worldChanged()');
  assert.equal(g.store.get('dozizoza-world'), '{"mode":"custom","custom":"42"}');
  assert.equal(g.run('SD'), refSeed('seed-3'), 'the live run keeps its world');
  assert.deepEqual(g.run('[DIFF, DIFF_PEND]'), ['pro', 'normal']);

  g.run('s.mode = "over"');
  g.run('start()');
  assert.equal(g.run('SD'), refSeed('seed-42'));
  assert.deepEqual(g.run('[DIFF, DIFF_PEND, s.world, s.diff]'), ['normal', null, 'Seed 42', 'normal']);

  g.run('s.mode = "over"; WORLD = { mode: "classic", custom: "42" }; worldChanged()');
  assert.deepEqual(g.run('[SD, DIFF]'), [0, 'normal'], 'Classic leaves the difficulty alone');
});

test('a Daily world changes at local midnight for runs started afterwards', () => {
  const g = world({ now: new Date(2026, 11, 18, 23, 59, 0).getTime() - 1000 });
  g.run('WORLD = { mode: "daily", custom: "" }; worldChanged()');
  g.run('start()');
  const before = g.run('[SD, s.world]');
  assert.deepEqual(before, [refSeed('daily-2026-12-18'), 'Daily 2026-12-18']);
  g.advance(120000);
  assert.equal(g.run('SD'), before[0], 'the day of a running Daily world stays');
  g.run('s.mode = "over"; start()');
  assert.deepEqual(g.run('[SD, s.world]'), [refSeed('daily-2026-12-19'), 'Daily 2026-12-19']);
});
