'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

function game(store = {}) {
  const g = loadGame({ store: Object.assign({ 'dozizoza-name': 'Kim' }, store) });
  g.log = [];
  g.win.say2 = (t, secs) => g.log.push(['say', t, secs]);
  g.win.sfx = (n) => g.log.push(['sfx', n]);
  g.win.unlock = (id) => g.log.push(['unlock', id]);
  g.doc.getElementById('go').click();
  g.run('s.x = 1000; s.y = 30000');
  return g;
}

// Math.random in the page returns these values in turn, then `rest`.
function rand(g, values, rest = 0.5) {
  const q = values.slice();
  g.win.Math.random = () => (q.length ? q.shift() : rest);
}

test('birds come in flocks of 1, 2 or 3 at odds .7, .2, .1', () => {
  for (const [r, n] of [[0.05, 3], [0.15, 2], [0.29, 2], [0.31, 1]]) {
    const g = game();
    g.run('s.birdT = 0.01');
    rand(g, [0.5, r]);
    g.run('birdStep(0.05)');
    assert.equal(g.run('s.birds.length'), n, 'draw ' + r);
    assert.equal(g.run('s.birdT'), 7 + 18 * 0.5, 'the next flock in 7 + 18 random s');
  }
  const idle = game();
  idle.run('s.mode = "over"; s.birdT = 0.01; birdStep(0.05)');
  assert.equal(idle.run('(s.birds || []).length'), 0, 'none once the run is over');
});

test('a bird goes after 60 s, after 5 route lengths, or 3 s out of view once seen', () => {
  const g = game();
  const bird = (f) => 'Object.assign(birdNew(), {x: s.x, y: s.y, an: 0, rate: 0, sp: 40}, ' + JSON.stringify(f) + ')';
  const cases = [
    [{ age: 59.96 }, true],
    [{ age: 59.9 }, false],
    [{ dist: 0, L: 0.3 }, true],
    [{ x: 1e5, seen: true, out: 2.96 }, true],
    [{ x: 1e5, seen: true, out: 2.9 }, false],
    [{ x: 1e5, seen: false, out: 10 }, false],
  ];
  for (const [f, gone] of cases) assert.equal(g.run('birdOne(' + bird(f) + ', 0.05)'), gone, JSON.stringify(f));
});

test('a burning bird slows, falls to the snow, lies dead and goes 6 s later', () => {
  const g = game();
  g.run('var b = Object.assign(birdNew(), {x: s.x, y: s.y, an: 0, rate: 0, sp: 100, burn: 0})');
  g.run('birdOne(b, 0.05)');
  const [x1, fall1] = g.run('[b.x - s.x, b.fall]');
  assert.ok(Math.abs(x1 - 100 * (1 - 1.1 * 0.05) * 0.05) < 1e-9);
  assert.ok(Math.abs(fall1 - (10 + 70 * 0.05) * 0.05) < 1e-9);
  const t = g.run('(() => { let k = 1; while (!b.dead) { birdOne(b, 0.05); k++; } return k * 0.05; })()');
  assert.ok(t > 0.5 && t < 1.1, 'down after ' + t + ' s');
  assert.deepEqual(g.log.filter((l) => l[0] === 'sfx'), [['sfx', 'land']]);
  const x = g.run('b.x');
  assert.equal(g.run('birdOne(b, 5.9)'), false);
  assert.equal(g.run('b.x'), x, 'a dead bird lies still');
  assert.equal(g.run('birdOne(b, 0.2)'), true);
});

test('the fox wakes once, runs 2.6 s at 105 away from the skier and sidesteps what blocks it', () => {
  const g = game();
  g.run('s.foxOn = true; const sp = foxSpot(); s.x = sp.x + 10; s.y = sp.y');
  g.win.foxBlocked = () => false;
  g.run('foxStep(0.05); foxStep(0.05)');
  assert.deepEqual(g.log, [['sfx', 'yelp'], ['unlock', 'dingo']]);
  assert.deepEqual(g.run('[s.fox.st, s.fox.dir]'), [1, -1], 'startled, facing away');
  const until = (st) => g.run('(() => { let k = 0; while (s.fox.st < ' + st + ') { foxStep(0.05); k++; } return k; })()');
  const woke = until(2);
  assert.ok(woke >= 8 && woke <= 10, 'runs after 0.45 s: ' + woke + ' steps');
  g.run('for (let i = 0; i < 20; i++) foxStep(0.05)');
  assert.ok(Math.abs(g.run('s.fox.dx') + 105) < 1e-9);
  const ran = 20 + until(3);
  assert.ok(ran >= 52 && ran <= 53, 'gone after 2.6 s: ' + ran + ' steps');
  assert.equal(g.log.length, 2, 'it startles once');

  // Blocked ahead until it has stepped 5 units down; blocked below too: up.
  for (const [below, sd] of [[false, 1], [true, -1]]) {
    const h = game();
    h.run('s.foxOn = true; s.fox = {st: 2, t: 0, dx: 0, dir: 1, dy: 0, sd: 0}; var SPOT = foxSpot()');
    h.win.foxBlocked = (x, y) => {
      const dy = y - h.run('SPOT.y');
      if (Math.abs(dy - 12) < 1e-6 || dy > 11) return below;
      return Math.abs(dy) < 5;
    };
    h.run('foxStep(0.05)');
    assert.deepEqual(h.run('[s.fox.dx, s.fox.sd]'), [0, sd]);
    assert.ok(Math.abs(h.run('s.fox.dy') - sd * 85 * 0.05) < 1e-9);
  }
});

test('foxBlocked: trees, dead trees and rocks around, and the obstacles put in the path', () => {
  const g = game();
  g.run('s.foxOn = false');
  const place = (t, dx, dy) => g.run('(() => { const o = {t: ' + t + ', x: 2000 + ' + dx + ', y: 40000 + ' + dy + ', k: "p"};' +
    ' s.pobs = [o]; return foxBlocked(2000, 40000); })()');
  g.win.obs = () => null;
  assert.equal(place(0, 9 + 6.9, 5.9), true);
  assert.equal(place(0, 9 + 7, 0), false);
  assert.equal(place(1, 0, 6), false);
  g.win.obs = (cx, cy) => (cx === Math.floor(2044 / 44) && cy === Math.floor(40000 / 64) ? { t: 2, x: 2010, y: 40000, k: 'r' } : null);
  g.run('s.pobs = []');
  assert.equal(g.run('foxBlocked(2000, 40000)'), true, 'a rock one cell over');
  g.win.obs = (cx, cy) => (cx === Math.floor(2044 / 44) && cy === Math.floor(40000 / 64) ? { t: 3, x: 2010, y: 40000, k: 'm' } : null);
  assert.equal(g.run('foxBlocked(2000, 40000)'), false, 'moguls do not block');
});

test('thunder: only in the rain during a run; lightning only at night in fog', () => {
  const quiet = game();
  quiet.run('RAIN = false; TH.next = 0.01');
  quiet.run('for (let i = 0; i < 4000; i++) thunderStep(0.05)');
  assert.equal(quiet.log.length, 0, 'never without rain');

  const g = game();
  g.run('RAIN = true; TH.next = 0.01');
  rand(g, [0.5, 0.5]);
  g.run('thunderStep(0.05)');
  assert.deepEqual(g.run('[TH.next, TH.since, TH.bolt]'), [67.5, 0, null]);
  g.run('for (let i = 0; i < 23; i++) thunderStep(0.05)');
  assert.equal(g.log.length, 0);
  g.run('thunderStep(0.05)');
  assert.deepEqual(g.log, [['sfx', 'thunder']], 'heard 0.5 + 1.4 random s later');

  const cases = [
    // night, fog, strike draw, struck
    [true, true, 0.1, true],
    [true, true, 0.25, false],
    [true, false, 0, false],
    [false, true, 0, false],
  ];
  for (const [night, fog, r, struck] of cases) {
    const h = game();
    const fell = [];
    h.win.craftFall = (c) => fell.push(c.ph);
    h.run('RAIN = true; NIGHT = ' + night + '; FOG = ' + fog + '; TH.next = 0.01;' +
      ' s.rsc = {x: s.x + 20, y: s.y - 10, ph: "go", body: {}}');
    rand(h, [0.5, r, 0.5, 0.5, 0.5]);
    h.run('thunderStep(0.05)');
    assert.equal(fell.length, struck ? 1 : 0, JSON.stringify([night, fog, r]));
    assert.equal(h.run('!!TH.bolt'), struck);
    if (struck) assert.deepEqual(h.log.at(-1), ['say', 'Lightning struck the rescue helicopter!', 3]);
  }
});
