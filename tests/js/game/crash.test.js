'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame, stepUntil } = require('./ski_fixture.js');

// Skis straight down past one obstacle at x offset dx; what happened.
// One page serves many runs: each pass starts a fresh one.
let shared = null;
function pass(t, dx, opts = {}) {
  const g = shared || (shared = skiGame());
  g.calls.length = 0;
  g.start();
  g.put(t, -3000, 600, 'o');
  g.run(`s.x = ${-3000 + dx}; s.y = 570; s.v = ${opts.v || 100}; s.inv = ${opts.inv || 0}`);
  const dt = opts.dt || 1 / 60;
  let dy = null;
  for (let i = 0; i < 200 && g.s('y') < 640; i++) {
    g.step(1, dt);
    if (g.s('mode') !== 'play') {
      dy = g.run('s.y - s.cr.vy * 0') - 600;
      break;
    }
  }
  return { g, endBy: g.s('endBy'), mode: g.s('mode'), near: g.s('nearMiss'), style: g.s('style'), dy, said: g.said('say2') };
}

test('trees and rocks: a crash inside the half width, a near miss just outside, nothing further out', () => {
  const rows = [
    [0, 7.4, 'Tree', 0], [0, -7.4, 'Tree', 0], [0, 7.6, '', 1], [0, -12.4, '', 1], [0, 12.6, '', 0],
    [1, 7.0, 'Dead tree', 0], [2, 8.9, 'Rock', 0], [2, 9.1, '', 1], [2, 13.9, '', 1], [2, 14.1, '', 0],
  ];
  for (const [t, dx, endBy, nearMiss] of rows) {
    const r = pass(t, dx);
    const label = 'kind ' + t + ' dx ' + dx;
    assert.equal(r.endBy, endBy, label);
    assert.equal(r.near, nearMiss, label);
    assert.equal(r.style, 25 * nearMiss, label);
    if (endBy) {
      const band = t === 2 ? 4.5 : 3;
      assert.ok(r.dy > -band && r.dy < -band + 100 / 60 + 0.1, label + ': crashed on entering the band, dy ' + r.dy);
    }
    if (nearMiss) assert.match(r.said[0], / \+25$/, label);
  }
});

test('a long step does not ski through a tree', () => {
  // 0.05 s at 252 units/s is 12.6 units, twice the tree's band.
  const g = skiGame();
  for (let y0 = 0; y0 < 12.6; y0 += 1.3) {
    g.start();
    g.put(0, -3000, 600, 'o');
    g.run(`s.x = -3000; s.y = ${560 + y0}; s.v = 252; s.streak = 100`);
    stepUntil(g, (x) => x.s('mode') !== 'play' || x.s('y') > 640, 40);
    assert.equal(g.s('endBy'), 'Tree', 'start ' + y0);
  }
});

test('while invincible nothing crashes and no near miss counts; ramps still work', () => {
  assert.deepEqual([pass(0, 0, { inv: 5 }).mode, pass(0, 8, { inv: 5 }).near], ['play', 0]);
  const g = skiGame();
  g.put(4, -3000, 600);
  g.run('s.x = -3000; s.y = 580; s.v = 100; s.inv = 5');
  assert.ok(stepUntil(g, (x) => x.s('vz') > 0, 60) > 0);
});

test('near-miss texts name the character', () => {
  const seen = new Set();
  const g = skiGame();
  for (let i = 0; i < 80 && seen.size < 12; i++) {
    g.start();
    g.run('CHAR = "husky"');
    g.put(0, -3000, 600, 'o');
    g.run('s.x = -3000 + 10; s.y = 570; s.v = 100');
    stepUntil(g, (x) => x.s('y') > 620, 100);
  }
  for (const m of g.said('say2')) seen.add(m);
  assert.ok(seen.has('Slippery husky! +25'), [...seen].join(' | '));
  assert.ok(![...seen].some((m) => /ombel/i.test(m)));
});

test('signs stop the skier unless burnt down', () => {
  const g = skiGame();
  const at = (dx, burnt) => {
    g.start();
    g.win.signBurnt = () => !!burnt;
    const sg = g.run('signsRange(0, 100)[0]');
    g.run(`s.x = ${sg.x + dx}; s.y = ${sg.y - 25}; s.v = 100`);
    stepUntil(g, (x) => x.s('mode') !== 'play' || x.s('y') > sg.y + 20, 100);
    return g.s('endBy');
  };
  assert.deepEqual([at(5.4), at(-5.4), at(5.6), at(0, true)], ['Sign', 'Sign', '', '']);
});

test('lift towers crash like trees; the bottom station boards first', () => {
  const tg = skiGame();
  const tower = (dx) => {
    const g = tg;
    g.start();
    g.run('STAT.trees = 0');
    const [tx, ty] = g.run('[LIFT.xs[1], LIFT.y0 + LIFT.sp]');
    g.run(`s.x = ${tx + dx}; s.y = ${ty - 20}; s.v = 100`);
    stepUntil(g, (x) => x.s('mode') !== 'play' || x.s('y') > ty + 20, 100);
    return [g.s('endBy'), g.run('STAT.trees || 0')];
  };
  assert.deepEqual(tower(9.5), ['Tree', 1]);
  assert.deepEqual(tower(-9.5), ['Tree', 1]);
  assert.deepEqual(tower(10.5), ['', 0]);

  const g = skiGame();
  const [bx, by] = g.run('[LIFT.xs[LIFT.n], LIFT.y1]');
  g.run(`s.x = ${bx + 3}; s.y = ${by - 30}; s.v = 100`);
  stepUntil(g, (x) => x.s('lift') !== null || x.s('mode') !== 'play', 100);
  assert.deepEqual([g.s('mode'), g.s('endBy'), g.s('liftRides')], ['play', '', 1]);
});

test('a crash slides at 0.85 of the speed and ends the run after 1.3 s; Space meanwhile does nothing', () => {
  const g = skiGame();
  let v = null;
  g.win.sfx = (n) => { g.calls.push(['sfx', n]); if (n === 'crash') v = g.run('s.v'); };
  g.put(0, -3000, 600, 'o');
  g.run('s.x = -3000; s.y = 570; s.v = 100; s.dir = 0');
  stepUntil(g, (x) => x.s('mode') === 'crashing', 100);
  const [vx, vy, vh, skis, parts] = g.run('[s.cr.vx, s.cr.vy, s.cr.vh, s.cr.skis.length, s.cr.parts.length]');
  assert.ok(Math.abs(vy - 0.85 * v) < 1e-9, 'vy ' + vy + ' v ' + v);
  assert.equal(vx, 0);
  assert.ok(vh > 80 && vh <= 120);
  assert.deepEqual([skis, parts], [2, 16]);
  assert.deepEqual(g.run('[s.v, s.z, s.trick, s.crash > 0]'), [0, 0, null, true]);
  assert.ok(g.said('unlock').includes('ouch'));

  const y0 = g.s('y');
  g.press(' ');
  g.step(10);
  assert.ok(g.s('y') > y0, 'the body slides on');
  assert.deepEqual([g.s('mode'), g.s('vz'), g.s('hops')], ['crashing', 0, 0]);
  g.step(67);
  assert.equal(g.said('over').length, 0, 'not yet at 1.28 s');
  g.step(2);
  assert.deepEqual(g.said('over'), ['crash']);

  // Slow skiers still tumble at 0.85 x 45.
  const slow = skiGame();
  slow.put(0, -3000, 600, 'o');
  slow.run('s.x = -3000; s.y = 597; s.v = 10; s.dir = 0; s.streak = 0');
  stepUntil(slow, (x) => x.s('mode') === 'crashing', 60);
  assert.ok(Math.abs(slow.s('cr.vy') - 0.85 * 45) < 1e-9);
});

test('a boat at sea: "Boat", a wet crash that lasts 1.6 s, one board on a snowboard', () => {
  const g = skiGame();
  const y = 100200 * 6;
  g.put(0, -3000, y, 'boat');
  const hw = g.run(`boatDims({ t: 0, x: -3000, y: ${y} }).hw`);
  g.run(`GOT.boarders = 1; SKI = "surf"; s.x = -3000 + ${hw - 2}; s.y = ${y - 30}; s.v = 100`);
  stepUntil(g, (x) => x.s('mode') === 'crashing', 100);
  assert.deepEqual(g.run('[s.endBy, s.cr.wet, s.cr.skis.length]'), ['Boat', true, 1]);
  assert.ok(g.said('unlock').includes('torpedo'));
  g.step(90);
  assert.equal(g.said('over').length, 0);
  g.step(8);
  assert.deepEqual(g.said('over'), ['crash']);
  assert.ok(g.run('s.cr.splash'), 'the body splashed');
});

test('the flying chainsaw keeps the run going until it rests', () => {
  const g = skiGame();
  g.win.sawOk = () => true;
  g.put(0, -3000, 600, 'o');
  g.run('firing = true; s.x = -3000 + 2; s.y = 570; s.v = 200; s.dir = 0');
  stepUntil(g, (x) => x.s('mode') === 'crashing', 100);
  assert.deepEqual(g.run('[firing, s.cr.saw !== null, s.cr.saw.vx > 0]'), [false, true, true]);
  const steps = stepUntil(g, (x) => x.said('over').length > 0, 400);
  const t = g.s('cr.t');
  const rest = g.s('cr.saw.rest');
  assert.ok(t > 1.3 && (t - rest >= 0.35 || t > 3), 'ended at ' + t + ' saw rest ' + rest + ' after ' + steps);
});

test('ten tree crashes earn "tree"; with two players nothing is counted', () => {
  const one = skiGame({ store: { 'dozizoza-profiles': JSON.stringify({ kim: { stat: { trees: 9 } } }) } });
  one.run('crash(1)');
  assert.equal(one.run('STAT.trees'), 10);
  assert.ok(one.said('unlock').includes('tree'));
  assert.equal(JSON.parse(one.store.get('dozizoza-profiles')).kim.stat.trees, 10);

  const two = skiGame({ store: { 'dozizoza-players': '2' } });
  two.run('withP(1, () => crash(0))');
  assert.equal(two.run('STAT.trees || 0'), 0);
});

test('without the scoring work a crash still ends in the overlay, and Space restarts', () => {
  const g = skiGame({ keep: ['over'] });
  g.put(0, -3000, 600, 'o');
  g.run('s.x = -3000; s.y = 570; s.v = 100');
  stepUntil(g, (x) => x.s('mode') === 'over', 200);
  assert.deepEqual([g.s('mode'), g.s('cause'), g.doc.getElementById('ov').hidden], ['over', 'crash', false]);
  const e = g.press(' ');
  assert.equal(e.defaultPrevented, true);
  assert.deepEqual([g.s('mode'), g.s('y'), g.s('vz')], ['play', 0, 0]);
});
