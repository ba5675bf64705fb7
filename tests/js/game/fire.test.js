'use strict';
// Tree and sign fires, the fire helicopter and its water, and rain.
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

function game(opts) {
  const g = skiGame(opts);
  g.run('W = 400; H = 260; s.x = 0; s.y = 3000;');
  return g;
}

const tree = (k, x, y, t = 0) => `({ t: ${t}, x: ${x}, y: ${y}, k: ${JSON.stringify(k)} })`;

test('igniteTree: the third lighting dooms the tree; 20 fires say so once; 30 bring the helicopter', () => {
  const g = game();
  g.run(`s.tb = dict(); for (let i = 0; i < 3; i++) { igniteTree(s.tb, ${tree('a', 0, 0)}); fireOut("tb", "a"); }`);
  g.run(`igniteTree(s.tb, ${tree('a', 0, 0)})`);
  assert.equal(g.s('tb.a.doomed'), true, 'the fourth fire of a thrice-lit tree is doomed');
  g.run(`s.tb = dict(); s.tbn = dict(); s.treesBurnt = 0; s.burnAll = 0;
    igniteTree(s.tb, ${tree('b', 0, 0)}); igniteTree(s.tb, ${tree('b', 0, 0)})`);
  assert.equal(g.s('tb.b.doomed'), false);
  g.run(`igniteTree(s.tb, ${tree('b', 0, 0)})`);
  assert.equal(g.s('tb.b.doomed'), true, 'the third lighting');
  g.calls.length = 0;
  g.run(`for (let i = 3; i < 29; i++) igniteTree(s.tb, { t: 0, x: i, y: 0, k: "t" + i })`);
  assert.equal(g.s('treesBurnt'), 29);
  assert.deepEqual(g.said('say2'), ['Forest fire! 20 trees burned']);
  assert.deepEqual(g.said('sfx'), ['alarm']);
  assert.ok(!g.s('heli'));
  g.run('s.av = { y: 0, t: 0 }; igniteTree(s.tb, { t: 0, x: 99, y: 0, k: "t99" })');
  assert.ok(!g.s('heli'), 'not while an avalanche runs');
  g.run('s.av = null; igniteTree(s.tb, { t: 0, x: 98, y: 0, k: "t98" })');
  assert.ok(g.s('heli'), 'the fire helicopter comes');
  assert.ok(g.said('say2').includes('Fire rescue has been dispatched'));
  const h = g.run('s.heli');
  g.run('igniteTree(s.tb, { t: 0, x: 97, y: 0, k: "t97" })');
  assert.deepEqual(g.run('s.heli'), h, 'one at a time');
  assert.equal(g.said('say2').filter((t) => t.startsWith('Forest fire')).length, 1, 'once per run');
});

test('flames light living trees and path trees, never dead trees or trees at sea', () => {
  const rows = [
    ['a living tree', 0, 3000, true],
    ['a dead tree', 1, 3000, false],
    ['a tree at sea', 0, 100000 * 6 + 100, false],
  ];
  for (const [label, t, y, lit] of rows) {
    const g = game();
    g.run(`s.y = ${y}; s.x = 0; obs = (i, j) => (i === 0 && j === Math.floor(${y} / CY) ? ${tree('o', 0, y, t)} : null)`);
    g.run(`s.fl = [{ x: 0, y: ${y}, h: 5, vx: 0, vy: 0, vh: 0, a: 0, m: 1, ph: 0, air: false }]; fireStep(0.01)`);
    assert.equal(!!g.s('tb.o'), lit, label);
  }
  const g = game();
  g.put(0, 5, 3010, 'p1');
  g.run('s.fl = [{ x: 5, y: 3010, h: 5, vx: 0, vy: 0, vh: 0, a: 0, m: 1, ph: 0, air: false }]; fireStep(0.01)');
  assert.ok(g.s('tb.p1'), 'a path tree');
});

test('a fire between 1.2 and 5 s spreads within 30 units at 0.5 per second; fires age to 20 s', () => {
  const g = game();
  g.run(`obs = (i, j) => (j === Math.floor(3000 / CY) && (i === 0 || i === 1) ? ${tree('n', 29, 3000)} : null)`);
  g.run('Math.random = () => 0.004; s.tb = dict(); s.tb.hot = { age: 1.1, x: 0, y: 3000, doomed: false }; s.treesBurnt = 1');
  g.run('fireStep(0.01)');
  assert.equal(g.s('tb.hot.age'), 1.11);
  g.run('fireStep(0.01)');
  assert.ok(!g.s('tb.n'), 'not before 1.2 s');
  g.run('s.tb.hot.age = 1.3; fireStep(0.01)');
  assert.ok(g.s('tb.n'), 'random 0.004 < 0.5 dt lights it');
  g.run('fireStep(30)');
  assert.equal(g.s('tb.hot.age'), 20);
});

test('water: 0.27 s of drops puts a fire out; a gap over 0.3 s restarts the count', () => {
  const g = game();
  const drop = (dtAnim) => g.run(`s.anim += ${dtAnim}; s.wd = [{ x: 2, y: 3002, h: 0, vh: 0 }]; waterStep(0.01)`);
  g.run('s.tb = dict(); s.tb.f = { age: 1, x: 0, y: 3000, doomed: true }; s.treesBurnt = 3; s.anim = 0');
  drop(0);
  drop(0.2);
  drop(0.31);
  assert.ok(g.s('tb.f'), 'the gap restarted the count');
  drop(0.26);
  assert.ok(g.s('tb.f'));
  drop(0.02);
  assert.ok(!g.s('tb.f'), '0.28 s of watering');
  assert.equal(g.s('treesBurnt'), 2);
  assert.equal(g.s('tbn') ? g.s('tbn.f') : undefined, undefined, 'its ignition count is untouched');
});

test('rain puts out burning trees and young sign fires after 1.5 to 4.5 s, never a doomed tree', () => {
  const g = game();
  g.run(`RAIN = true; Math.random = () => 0.5; s.tb = dict(); s.sg = dict();
    s.tb.a = { age: 0, x: 0, y: 0, doomed: false }; s.tb.d = { age: 0, x: 0, y: 0, doomed: true };
    s.tb.late = { age: 4.5, x: 0, y: 0, doomed: false };
    s.sg.young = { age: 0, x: 0, y: 0 }; s.sg.old = { age: 4.5, x: 0, y: 0 };
    s.treesBurnt = 3; s.signsBurnt = 2; rainStep(0.01)`);
  g.run('for (let i = 0; i < 299; i++) { fireAge(0.01); signStep(0.01); rainStep(0.01); }');
  assert.ok(g.s('tb.a') && g.s('sg.young'), 'not before 3 s');
  g.run('for (let i = 0; i < 3; i++) { fireAge(0.01); signStep(0.01); rainStep(0.01); }');
  assert.ok(!g.s('tb.a'), 'out after 1.5 + 3 * 0.5 s');
  assert.ok(!g.s('sg.young'));
  assert.ok(g.s('tb.d'), 'a doomed tree burns on');
  assert.ok(g.s('tb.late'), 'a tree whose timer ends after 5 s has burnt down');
  assert.ok(g.s('sg.old'), 'a sign older than 4 s gets no timer');
  assert.equal(g.s('treesBurnt'), 2);
  assert.equal(g.s('signsBurnt'), 1);
});

test('signs catch fire from a flame and burn down at 6 s', () => {
  const g = game();
  g.run('s.y = 1440; s.x = laneG(1440) - GHW - 9;');
  const k = g.run('signsNear()[0].k');
  g.run('s.fl = [{ x: s.x + 8, y: s.y + 7, h: 4, vx: 0, vy: 0, vh: 0, a: 0, m: 1, ph: 0, air: false }]; signStep(0.01)');
  assert.ok(g.run(`!!s.sg[${JSON.stringify(k)}]`));
  assert.equal(g.s('signsBurnt'), 1);
  const g0 = g.run('signsNear()[0]');
  g.run('s.fl = []; for (let i = 0; i < 598; i++) signStep(0.01)');
  assert.equal(g.run(`signBurnt(${JSON.stringify(g0)})`), false);
  g.run('signStep(0.03)');
  assert.equal(g.run(`signBurnt(${JSON.stringify(g0)})`), true);
});

test('the fire helicopter flies at 87.5 units/s to the nearest fire and waters it from 36 units up', () => {
  const g = game();
  g.run(`Math.random = () => 0.7; s.tb = dict(); s.tb.f = { age: 0, x: 100, y: 3000, doomed: false }; s.treesBurnt = 1;
    spawnFireHeli(); s.heli.x = 0; s.heli.y = 3004;`);
  g.run('heliStep(0.1)');
  assert.ok(Math.abs(g.s('heli.x') - 8.75) < 1e-9, 'straight at 87.5 units/s');
  assert.equal(g.s('heli.dir'), 1, 'faces the way it flies');
  g.run('for (let i = 0; i < 200 && !(s.wd && s.wd.length); i++) heliStep(0.01)');
  assert.ok(Math.abs(g.s('heli.x') - 100) < 16, 'drops only within 16 units');
  const d = g.run('s.wd[0]');
  assert.equal(d.h, 36);
  g.run('for (let i = 0; i < 100 && s.tb.f; i++) { s.anim += 0.01; heliStep(0.01); }');
  assert.ok(!g.s('tb.f'), 'watered out');
});
