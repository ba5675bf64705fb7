'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { world, mulberry32 } = require('./ref.js');

test('the world\'s sine and exponential agree with the engine\'s to the last bit or so', () => {
  const g = world();
  const { wsin, wexp } = g.win;
  const rnd = mulberry32(11);
  for (let i = 0; i < 20000; i++) {
    // Lane arguments: y / 230 + phase for y up to the sea and beyond.
    const x = (rnd() - 0.5) * 6000;
    assert.ok(Math.abs(wsin(x) - Math.sin(x)) <= 2.3e-16, 'sin ' + x);
    const e = -rnd() * 300;
    assert.ok(Math.abs(wexp(e) - Math.exp(e)) <= 2.3e-16 * Math.exp(e), 'exp ' + e);
  }
  const table = [
    [wsin(0), 0], [wsin(Math.PI / 2), 1], [wsin(-Math.PI / 2), -1], [wsin(Math.PI / 6), 0.49999999999999994],
    [wexp(0), 1], [wexp(-1), 0.36787944117144233], [wexp(-800), 0],
  ];
  for (const [got, want] of table) assert.equal(got, want);
  assert.ok(Number.isNaN(wsin(Infinity)) && Number.isNaN(wexp(NaN)));
});
