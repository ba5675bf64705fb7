'use strict';
// Frags at helicopters, drones and riders; falling crafts; explosions.
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

function game() {
  const g = skiGame();
  // Far below the lift, so no chair is in reach.
  g.run('W = 400; H = 260; s.x = 0; s.y = 5000 * M;');
  return g;
}

test('a frag with nothing in reach is kept, and says why', () => {
  const g = game();
  g.run('s.gren = 1');
  assert.equal(g.run('throwGrenade()'), false);
  g.run('s.trick = { name: "Backflip", kind: "Backflip", p: 0, T: 1 }');
  assert.equal(g.run('throwGrenade()'), false);
  assert.equal(g.s('gren'), 1);
  assert.deepEqual(g.calls.filter((c) => c[0] === 'say2').map((c) => c.slice(1)),
    [['No helicopter nearby', 1.5], ['Nothing to hit nearby', 1.5]]);
  g.run('s.trick = null; spawnFireHeli(); s.heli.x = s.x + 481; s.heli.y = s.y');
  assert.equal(g.run('throwGrenade()'), false, 'a helicopter 481 units off is out of reach');
  g.run('s.gren = 0; s.heli.x = s.x + 100');
  assert.equal(g.run('throwGrenade()'), false, 'none left');
});

test('a frag at the fire helicopter 0.9 W aside: its flight time, the kill, the fall and the wreck', () => {
  const g = game();
  g.run('Math.random = () => 0.9; spawnFireHeli(); s.gren = 2');
  assert.equal(g.run('throwGrenade()'), true);
  assert.equal(g.s('gren'), 1);
  assert.ok(Math.abs(g.s('gf[0].T') - 1.416) < 0.0005, 'T = 0.55 + d / 420, d = hypot(0.9 W, 0.2 H)');
  assert.equal(g.s('gf[0].eh'), 38);
  g.run('for (let i = 0; i < 84; i++) grenadeStep(1 / 60)');
  assert.ok(!g.s('heli.dying'), 'still in flight');
  g.run('grenadeStep(1 / 60)');
  assert.ok(g.s('heli.dying'), 'hit on arrival, at 85 / 60 s');
  assert.equal(g.s('heliKills'), 1);
  assert.deepEqual(g.calls.filter((c) => c[0] === 'unlock').map((c) => c[1]), ['heliboom']);
  assert.ok(g.said('say2').includes('Fire helicopter destroyed!'));
  // 38 units at 170 units/s^2: on the ground after sqrt(2 * 38 / 170) = 0.669 s.
  g.run('for (let i = 0; i < 38; i++) grenadeStep(1 / 60)');
  assert.ok(g.s('heli'), 'still falling at 0.65 s');
  assert.ok(Math.abs(g.s('heli.z') - (38 - 85 * 0.65 * 0.65)) < 1e-9);
  g.run('for (let i = 0; i < 2; i++) grenadeStep(1 / 60)');
  assert.ok(!g.s('heli'), 'down by 0.68 s');
  assert.equal(g.s('wrecks.length'), 1);
  assert.equal(g.s('wrecks[0].med'), false);
  assert.equal(g.run('s.rings[s.rings.length - 1].size'), 2);
  assert.equal(g.s('heliT'), 20);
  assert.deepEqual(g.s('wd'), []);
});

test('a downed fire helicopter comes back 20 s after its crash while 30 fires are counted', () => {
  const rows = [[30, true], [29, false]];
  for (const [fires, back] of rows) {
    const g = game();
    g.run(`spawnFireHeli(); s.treesBurnt = ${fires}; craftFall(s.heli); for (let i = 0; i < 60 && s.heli; i++) grenadeStep(1 / 60)`);
    assert.ok(!g.s('heli'));
    g.run('for (let i = 0; i < 199; i++) heliStep(0.1)');
    assert.ok(!g.s('heli'), 'not before 20 s');
    g.run('heliStep(0.11)');
    assert.equal(!!g.s('heli'), back, fires + ' fires');
  }
});

test('spawnBoom makes 31 particles per size, 12 debris with a wreck, and never more than 500', () => {
  const g = game();
  g.run('s.fx = []; spawnBoom(0, 0, 10, 1, false)');
  assert.equal(g.s('fx.length'), 31);
  g.run('s.fx = []; spawnBoom(0, 0, 0, 2, true)');
  assert.equal(g.s('fx.length'), 74);
  assert.deepEqual(g.run('s.fx.filter((p) => p.k === "d").map((p) => p.c).slice(0, 6)'),
    ['#2a2a2e', '#7a2218', '#d8402f', '#3a3a3e', '#ffd84a', '#2a2a2e']);
  g.run('for (let i = 0; i < 10; i++) spawnBoom(0, 0, 0, 2, true)');
  assert.equal(g.s('fx.length'), 500);
  g.run('for (let i = 0; i < 300; i++) fxStep(1 / 60)');
  assert.ok(g.run('s.fx.every((p) => p.h >= 0)'), 'nothing below the snow');
  assert.ok(g.run('s.fx.length > 0 && s.fx.every((p) => p.k === "d" && p.rest)'), 'only the debris stays, lying still');
  g.run('spawnBoom(0, 0, 0, 1, false)');
  assert.equal(g.run('s.fx.filter((p) => p.k === "f").length'), 14, 'lying debris makes room for a new explosion');
  assert.ok(g.s('fx.length') <= 500);
  assert.equal(g.s('flash.age'), 0);
  g.run('fxStep(0.35)');
  assert.equal(g.s('flash'), null);
  assert.deepEqual(g.s('rings'), []);
});

test('frags at drones and rescue helicopters: five of each give their awards', () => {
  for (const [drone, counter, ach, text] of [[true, 'droneK', 'dronebust', 'Drone destroyed!'],
    [false, 'heliKills', 'rotorbust', 'Rescue helicopter destroyed!']]) {
    const g = game();
    for (let i = 0; i < 5; i++) {
      g.run(`s.rsc = { x: s.x + 50, y: s.y, dir: 1, side: 1, ph: "go", t: 0, drone: ${drone}, vx: 0, vy: 0, body: null }; s.gren = 1`);
      assert.equal(g.run('throwGrenade()'), true);
      g.run('for (let i = 0; i < 200 && s.rsc; i++) grenadeStep(1 / 60)');
      assert.ok(!g.s('rsc'));
    }
    assert.equal(g.s(counter), 5);
    const got = g.calls.filter((c) => c[0] === 'unlock').map((c) => c[1]);
    assert.ok(got.includes(ach), ach);
    assert.equal(got.includes('heliboom'), !drone);
    assert.equal(g.said('say2').filter((t) => t === text).length, 5);
  }
});

test('lightning brings a craft down without a kill or an award', () => {
  const g = game();
  g.run('spawnFireHeli(); craftFall(s.heli); for (let i = 0; i < 60 && s.heli; i++) grenadeStep(1 / 60)');
  assert.ok(!g.s('heli'));
  assert.equal(g.s('wrecks.length'), 1);
  assert.equal(g.s('heliKills') || 0, 0);
  assert.equal(g.calls.filter((c) => c[0] === 'unlock').length, 0);
});

test('a frag thrown mid-trick near the lift takes the nearer chair rider: +250 and the rider falls burning', () => {
  const g = game();
  g.run('s.y = 600; s.anim = 0;');
  const c = g.run('chairsNear().filter((c) => !c.up)[0]');
  g.run(`s.x = ${c.x} - 40; s.y = ${c.y}; s.trick = { name: "Backflip", kind: "Backflip", p: 0, T: 2 }; s.gren = 1`);
  assert.equal(g.run('throwGrenade()'), true);
  assert.ok(g.s('gf[0].ck'));
  g.run('for (let i = 0; i < 120 && s.gf.length; i++) { s.anim += 1 / 60; grenadeStep(1 / 60); }');
  assert.ok(g.s('style') >= 250);
  assert.ok(g.said('say2').includes('Frag out! +250'));
  assert.ok(g.calls.some((c2) => c2[0] === 'unlock' && c2[1] === 'fragrider'));
  const n = g.run('s.npcs[s.npcs.length - 1]');
  assert.equal(n.h, 16);
  assert.equal(n.vb, 45);
  assert.equal(n.burn, 1.3);
});
