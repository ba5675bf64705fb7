'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame, stepUntil } = require('./ski_fixture.js');

function board(g) {
  const [bx, by] = g.run('[LIFT.xs[LIFT.n], LIFT.y1]');
  g.run(`s.x = ${bx}; s.y = ${by - 8}; s.v = 5; s.dir = 0; s.fast = true`);
  g.step();
  assert.ok(g.s('lift'), 'boarded');
}

test('the lift carries the skier up at 42 units/s beside the cable; Space jumps off', () => {
  const g = skiGame();
  board(g);
  assert.deepEqual(g.run('[s.v, s.dir, s.fast, s.liftRides, upHeld]'), [0, 0, false, 1, false]);
  assert.ok(g.said('say').includes('Riding the lift! Press Space to jump off'));
  assert.ok(g.said('unlock').includes('liftup'));
  const y0 = g.s('y');
  const t0 = g.s('t');
  g.step(60);
  assert.ok(Math.abs(y0 - g.s('y') - 42) < 1e-6, 'climbed ' + (y0 - g.s('y')));
  assert.ok(Math.abs(g.run('s.x - (liftX(s.y) - 6)')) < 1e-9);
  assert.ok(Math.abs(g.s('t') - t0 - 1) < 1e-9, 'the run clock goes on');
  // Keys that steer on the snow do nothing up here.
  g.press('ArrowLeft');
  g.press('f');
  assert.deepEqual([g.s('dir'), g.s('fast')], [0, false]);

  g.press(' ');
  assert.deepEqual(g.run('[s.lift, s.v, s.dir, s.liftGrace]'), [null, 50, 0, 1.2]);
  assert.ok(g.said('say').includes('Off the lift!'));
  g.step(30);
  assert.ok(Math.abs(g.s('liftGrace') - 0.7) < 1e-9);
  assert.equal(g.s('hops'), 0, 'the press that jumps off does not hop');
});

test('at the top the chair leaves the skier at y0 + 6; the third ride earns "lift3"', () => {
  const g = skiGame();
  for (let ride = 1; ride <= 3; ride++) {
    board(g);
    const steps = stepUntil(g, (x) => x.s('lift') === null, 12000);
    assert.ok(steps > 0, 'ride ' + ride + ' ended');
    assert.deepEqual(g.run('[s.y, s.v, s.liftGrace]'), [-6, 50, 1.2]);
    assert.ok(Math.abs(g.run('s.x - (liftX(-6) - 6)')) < 1e-9);
    g.step(75);
  }
  assert.equal(g.said('unlock').filter((u) => u === 'lift3').length, 1);
  assert.equal(g.s('liftRides'), 3);
});

test('no boarding while the grace after jumping off runs', () => {
  const g = skiGame();
  board(g);
  g.run('liftOff()');
  const [bx, by] = g.run('[LIFT.xs[LIFT.n], LIFT.y1]');
  g.run(`s.x = ${bx}; s.y = ${by - 8}; s.v = 5`);
  g.step();
  assert.equal(g.s('lift'), null);
  assert.equal(g.s('mode'), 'play', 'no station crash during the grace either');
});
