'use strict';
// Pickup boxes: when each kind comes, where, and what taking it does.
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

function game() {
  const g = skiGame();
  g.run('W = 400; H = 260;');
  g.rand = (v) => g.run(`Math.random = () => ${v}`);
  return g;
}

test('invincibility: the first box at 5,000 + 2,500 random m, taken within 9 units, never from the lift', () => {
  const g = game();
  g.rand(0.5);
  g.run('s.y = 4000 * M; invStep(0.01)');
  assert.equal(g.s('ivY'), 6250 * 6);
  assert.ok(!g.s('ivb'), 'nothing before the skier is 1.1 screen heights above it');
  g.run('s.y = 6250 * M - 1.1 * H - 1; invStep(0.01)');
  assert.ok(!g.s('ivb'));
  g.run('s.y = 6250 * M - 1.1 * H; invStep(0.01)');
  assert.deepEqual(g.s('ivb'), { x: g.s('x'), y: 6250 * 6 });
  assert.ok(g.s('ivY') >= (6250 + 5000) * 6 && g.s('ivY') <= (6250 + 7500) * 6, 'the next one 5,000 to 7,500 m on');

  g.run('s.lift = { i: 0 }; s.y = s.ivb.y - 8.5; invStep(0.01)');
  assert.equal(g.s('inv') || 0, 0, 'not from the lift');
  g.run('s.lift = null; s.x = s.ivb.x + 8.9; invStep(0.01)');
  assert.equal(g.s('inv'), 10);
  assert.equal(g.s('ivb'), null);
  assert.deepEqual(g.calls.find((c) => c[0] === 'say2'), ['say2', 'Invincible for 10 seconds!', 2.5]);
  g.run('invStep(0.5)');
  assert.equal(g.s('inv'), 9.5, 'counts down every step');
  assert.equal(g.run('INV()'), true);

  g.rand(0);
  g.run('s.ivY = null; s.y = 0; invStep(0.01)');
  assert.equal(g.s('ivY'), 5000 * 6, 'never before 5,000 m');
});

test('a box is placed clear of obstacles and other boxes, else at the skier', () => {
  const g = game();
  // Every try lands within half a unit of the skier at x = 0; the fall-back
  // is exactly 0.
  g.rand(0.501);
  g.run('s.x = 0; s.y = 1000;');
  g.run('obs = (i, j) => (i === 0 && j === Math.floor(1200 / CY) ? { t: 0, x: 10, y: 1205, k: "t" } : null)');
  g.run('placeBox("ivb", 1200)');
  assert.equal(g.s('ivb.x'), 0, 'a tree within its half width + 8 and 14 rows: the skier x');
  g.run('obs = (i, j) => (i === 0 && j === Math.floor(1200 / CY) ? { t: 0, x: 10, y: 1214, k: "t" } : null)');
  g.run('placeBox("ivb", 1200)');
  assert.ok(Math.abs(g.s('ivb.x') - 0.001 * 60) < 1e-9, 'a tree 14 rows off does not count; the first try has spread 60');
  g.run('obs = () => null; s.pep = { x: 25, y: 1175 }; placeBox("ivb", 1200)');
  assert.equal(g.s('ivb.x'), 0, 'no try within 26 units of the pepper');
  g.run('placeBox("grb", 1200)');
  assert.equal(g.s('grb.x'), 0, 'the frag box avoids the pepper too');
  g.run('s.pep = null; s.ivb = { x: 0, y: 1200 }; placeBox("grb", 1200)');
  assert.ok(Math.abs(g.s('grb.x') - 0.001 * 0.9 * 400) < 1e-9, 'but not the invincibility box; its spread is 0.9 W');
  g.run('placeBox("swb", 1200)');
  assert.equal(g.s('swb.x'), 0, 'the chainsaw box avoids the invincibility box');
});

test('frag boxes every 2,000 m; one passed by more than 0.6 H is skipped; taking one adds a frag', () => {
  const g = game();
  g.rand(0.5);
  g.run('s.y = 2000 * M - 1.1 * H; grenBoxStep()');
  assert.equal(g.s('grb.y'), 2000 * 6);
  assert.equal(g.s('grY'), 4000 * 6);
  g.run('s.x = s.grb.x; s.y = s.grb.y; s.gren = 0; grenBoxStep()');
  assert.equal(g.s('gren'), 1);
  assert.deepEqual(g.calls.filter((c) => c[0] === 'sfx').pop(), ['sfx', 'pick']);
  assert.deepEqual(g.calls.find((c) => c[0] === 'say2'), ['say2', 'Frag! G throws it at helicopters, or lift riders mid-trick', 3]);

  g.run('s.y = 4000 * M + 0.6 * H + 1; grenBoxStep()');
  assert.equal(g.s('grb'), null, 'the box at 4,000 m is skipped');
  assert.equal(g.s('grY'), 6000 * 6);
  g.run('s.y = 4000 * M + 0.6 * H - 1; s.grY = 4000 * M; grenBoxStep()');
  assert.equal(g.s('grb.y'), 4000 * 6, 'one not yet 0.6 H behind still comes');
  g.run('s.y = s.grb.y + H + 1; grenBoxStep()');
  assert.equal(g.s('grb'), null, 'forgotten a screen height below');
});

test('chainsaw boxes only while the chainsaw is usable; passed ones are skipped; one refills to 5', () => {
  const g = game();
  g.rand(0.5);
  g.run('WP = "saw"; GOT.smokey = 0; s.y = 10000 * M - 1.1 * H; sawBoxStep()');
  assert.ok(!g.s('swb'));
  assert.equal(g.s('swY'), 20000 * 6, 'skipped while not usable');
  g.run('GOT.smokey = 1; s.sawC = 5; s.y = 20000 * M - 1.1 * H; sawBoxStep()');
  assert.equal(g.s('swb.y'), 20000 * 6);
  assert.equal(g.run('sawLive()'), false);
  g.run('s.lift = { i: 1 }; s.x = s.swb.x; s.y = s.swb.y; sawBoxStep()');
  assert.equal(g.run('sawLeft()'), 0, 'not from the lift');
  g.run('s.lift = null; sawBoxStep()');
  assert.equal(g.run('sawLeft()'), 5);
  assert.ok(g.said('say2').includes('Chainsaw recharged! 5 charges'));
});

test('the Ghost Pepper at 35,000 m, once, never once Fire Breath is unlocked', () => {
  const g = game();
  g.rand(0.5);
  g.run('GOT.pyro = 1; s.y = 35000 * M; pepperStep()');
  assert.equal(g.s('pep'), null);
  g.run('GOT.pyro = 0; s.y = 35000 * M - 1.1 * H; pepperStep()');
  assert.equal(g.s('pep.y'), 35000 * 6);
  g.run('s.x = s.pep.x; s.y = s.pep.y; pepperStep()');
  assert.deepEqual(g.calls.filter((c) => c[0] === 'unlock'), [['unlock', 'pyro']]);
  assert.equal(g.s('pep'), null);
  g.run('s.y = 35000 * M - H; pepperStep()');
  assert.equal(g.s('pep'), null, 'once per run');
});
