'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame, stepUntil } = require('./ski_fixture.js');

const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

test('straight from rest: 90 units/s after a second, then the streak bonus up to the top speed', () => {
  const g = skiGame();
  g.step(60);
  assert.ok(near(g.s('v'), 90), 'v ' + g.s('v'));
  assert.ok(near(g.s('y'), 45.75), 'y ' + g.s('y'));
  // Off the lanes the bonus of 6 units/s per second of straight running
  // tops out at 252 units/s.
  g.run('s.x = -3000');
  const bad = [];
  for (let i = 0; i < 1800; i++) {
    g.step();
    const [t, v, streak] = g.run('[s.t, s.v, s.streak]');
    if (t > 1.56 && !near(v, Math.min(252, 130 + 6 * streak), 1e-9)) bad.push([t, v, streak]);
  }
  assert.deepEqual(bad.slice(0, 3), []);
  assert.ok(near(g.s('v'), 252));
});

test('the target speed: lanes, fast mode and notches', () => {
  const g = skiGame();
  const rows = [
    // [in green lane, streak, dir, fast, expected]
    [true, 100, 0, false, 300],
    [false, 100, 0, false, 252],
    [false, 0, 3, true, 112 * 1.45],
    [false, 10, 0, true, Math.min(252, 190 * 1.45)],
    [false, 10, 2, false, 120],
    [false, 0, -6, false, 0],
  ];
  for (const [lane, streak, dir, fast, want] of rows) {
    const got = g.run(`s.y = 3000; s.x = ${lane ? 'laneG(3000)' : '-3000'}; s.streak = ${streak}; s.dir = ${dir};
      s.fast = ${fast}; targetSpeed()`);
    assert.ok(near(got, want), JSON.stringify([lane, streak, dir, fast]) + ': ' + got);
  }
});

test('each notch heads its angle and moves the speed toward its target', () => {
  const DANG = [0, 0.18, 0.36, 0.55, 0.78, 1.08, 1.45];
  const DSPD = [130, 127, 120, 112, 92, 60, 0];
  for (let n = -6; n <= 6; n++) {
    const g = skiGame();
    g.run(`s.x = -3000; s.y = 500; s.v = 100; s.dir = ${n}`);
    g.step();
    const [x, y, v] = g.run('[s.x + 3000, s.y - 500, s.v]');
    const a = DANG[Math.abs(n)] * Math.sign(n);
    const want = DSPD[Math.abs(n)] > 100 ? 101.5 : 100 - 110 / 60;
    assert.ok(near(v, want), 'notch ' + n + ' v ' + v);
    assert.ok(near(Math.atan2(x, y), a), 'notch ' + n + ' heading ' + Math.atan2(x, y));
  }
});

test('notch 6 brakes to a stop at 110 units/s²', () => {
  const g = skiGame();
  g.run('s.y = 500; s.v = 100; s.dir = 6');
  g.step(30);
  assert.ok(near(g.s('v'), 45, 1e-9));
  g.step(24);
  assert.ok(g.s('v') > 0);
  g.step(1);
  assert.equal(g.s('v'), 0);
});

test('Turbo Mode: 60 m/s for 3 s, then the notch target times 1.45 and 60/42', () => {
  const g = skiGame({ store: { 'dozizoza-turbo': 'on' } });
  g.run('s.x = -3000');
  g.step(180);
  assert.ok(near(g.s('v'), 360), 'v ' + g.s('v'));
  g.step(120);
  assert.ok(near(g.s('v'), 331.43, 0.01), 'v ' + g.s('v'));
});

test('the Smooth style eases the heading toward the notch', () => {
  const g = skiGame({ store: { 'dozizoza-smooth': '1' } });
  g.run('s.y = 500; s.dir = 6');
  g.step();
  assert.ok(near(g.s('head'), 1.45 * (1 - Math.exp(-0.1))));
  assert.ok(near(g.s('head'), 0.1380, 1e-4));
  const plain = skiGame();
  plain.run('s.y = 500; s.dir = -4');
  plain.step();
  assert.equal(plain.s('head'), -0.78);
});

test('a tap on Space hops once: 64 up, about 7.9 high, down again in half a second', () => {
  const g = skiGame();
  g.run('s.y = 500; s.x = -3000');
  g.press(' ');
  assert.equal(g.s('vz'), 64);
  let peak = 0;
  const steps = stepUntil(g, (x) => {
    peak = Math.max(peak, x.s('z'));
    return x.s('z') === 0;
  });
  assert.ok(steps >= 29 && steps <= 31, 'landed after ' + steps);
  assert.ok(near(peak, 7.9, 0.1), 'peak ' + peak);
  assert.deepEqual([g.s('hops'), g.s('vz'), g.s('style')], [1, 0, 0]);
  assert.deepEqual(g.said('sfx'), ['hop']);
});

test('holding up climbs at 32 units/s with small hops, never past the top of the slope', () => {
  const g = skiGame();
  g.run('s.y = 40; s.dir = 6');
  g.key('keydown', 'w');
  g.step(10);
  assert.equal(g.s('y'), 40, 'no climb in the first 0.18 s');
  g.step(30);
  assert.ok(near(g.s('y'), 40 - 30 * 32 / 60, 1e-6), 'y ' + g.s('y'));
  assert.ok(g.said('sfx').includes('hop'));
  assert.ok(g.run('s.vz > 0 || s.z > 0'), 'small hops while climbing');
  g.step(120);
  assert.equal(g.s('y'), 0);
  assert.ok(near(g.s('climbed'), 40), 'climbed ' + g.s('climbed'));
  g.step(600);
  assert.ok(near(g.s('climbed'), 40), 'standing at the top counts nothing');
  g.key('keyup', 'w');
  assert.equal(g.s('hops'), 0, 'a long hold does not hop on release');

  // Above the top, where the lift leaves him, holding moves nobody.
  g.run('s.y = -6; s.z = 0; s.vz = 0');
  g.key('keydown', 'w');
  g.step(120);
  assert.deepEqual([g.s('y'), g.s('climbed') < 40.0001], [-6, true]);
});

test('pickTrick walks the rare tricks, then shares the rest among four', () => {
  const g = skiGame({ start: false });
  const rows = [[0.005, 'Triple Backflip'], [0.02, '720 Spin'], [0.1, 'Double Backflip'], [0.15, 'Double Front Flip'],
    [0.2, 'Backflip'], [0.3, 'Front Flip'], [0.42, 'Corkscrew'], [0.5, '360 Spin'], [0.6, 'Superman'],
    [0.75, 'Cannonball'], [0.9, 'Criss Cross Applesauce'], [0.9999, 'Criss Cross Applesauce']];
  for (const [r, name] of rows) assert.equal(g.run(`pickTrick(${r}).name`), name, 'r ' + r);
});

test('a ramp launches with 95 + 0.4 v and a trick, once per ramp in a row', () => {
  for (const v of [30, 120, 250]) {
    const g = skiGame();
    g.put(4, -3000, 560, 'A');
    g.run(`s.x = -3000; s.y = 540; s.v = ${v}; s.dir = 0`);
    stepUntil(g, (x) => x.s('vz') > 0, 120);
    const [vz, sv, T] = g.run('[s.vz, s.v, s.trick.T]');
    assert.ok(near(vz, 95 + 0.4 * sv), 'v ' + v + ' vz ' + vz);
    assert.ok(near(T, Math.max(0.3, (2 * (95 + 0.4 * sv)) / 260)), 'T ' + T);
    assert.ok(g.said('unlock').includes('air'));
  }
  const g = skiGame();
  g.put(4, -3000, 560, 'A');
  g.put(4, -3000, 760, 'B');
  const through = (y) => {
    g.run(`s.x = -3000; s.y = ${y - 20}; s.v = 60; s.z = 0; s.vz = 0; s.trick = null`);
    return stepUntil(g, (x) => x.s('vz') > 0, 40) > 0;
  };
  assert.deepEqual([through(560), through(560), through(760), through(560)], [true, false, true, true]);
});

test('a landed trick counts, is handed to the scoring and sounds', () => {
  const g = skiGame();
  const landed = [];
  g.win.comboLand = (t) => landed.push(t.name);
  g.win.trickDone = (n) => landed.push('done ' + n);
  g.put(4, -3000, 560);
  g.run('s.x = -3000; s.y = 540; s.v = 100');
  stepUntil(g, (x) => x.s('trick') !== null, 60);
  const name = g.s('trick.name');
  stepUntil(g, (x) => x.s('trick') === null, 120);
  assert.deepEqual(landed, ['done ' + name, name]);
  assert.equal(g.s('tricks'), 1);
  assert.deepEqual(g.said('sfx').slice(-2), ['flip', 'land']);
});

test('on a snowboard Criss Cross Applesauce is a Kickflip', () => {
  const g = skiGame();
  g.run('GOT.boarders = 1; SKI = "surf"; Math.random = () => 0.95; s.vz = 95; startTrick()');
  assert.deepEqual(g.run('[s.trick.name, s.trick.kind, s.trick.pts]'), ['Kickflip', 'Criss Cross Applesauce', 100]);
});

test('moguls bump; the 25th bump earns the rabbit, who pops out the first time', () => {
  const g = skiGame();
  const got = new Set();
  g.win.unlock = (id) => { g.calls.push(['unlock', id]); got.add(id); g.run(`GOT[${JSON.stringify(id)}] = 1`); };
  for (let i = 0; i < 25; i++) {
    g.put(3, -3000, 600 + 100 * i, 'm' + i);
  }
  g.run('s.x = -3000; s.y = 580; s.v = 60');
  stepUntil(g, (x) => x.s('bumps') === 25, 3000);
  assert.ok(got.has('wabbit'));
  assert.deepEqual(g.run('[s.rabbit.k, s.rabbit.t, s.bumps]'), ['m24', 0, 25]);
  g.step(30);
  assert.ok(Math.abs(g.s('rabbit.t') - 0.5) < 1e-9, 'the pop animation ages');
  assert.equal(g.said('sfx').filter((x) => x === 'bump').length, 25);
});
