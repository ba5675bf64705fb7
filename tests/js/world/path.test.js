'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { world, J } = require('./ref.js');

const M = 6;

// A running player at y, x chosen by the caller.
function running(opts) {
  const g = world(opts);
  g.run('start()');
  return g;
}

test('a path obstacle lands just below the view, nearly straight ahead, clear of others', () => {
  const g = running();
  // Off the lanes, well past the lift.
  g.run(`s.y = ${3000 * M}; s.x = laneB(s.y) + 400`);
  const H = g.run('H');
  const placed = [];
  for (let i = 0; i < 6; i++) {
    const o = J(g.run('placePathObj(0)'));
    if (!o) continue;
    placed.push(o);
    assert.equal(o.y, g.run('s.y') + 0.72 * H + 24);
    assert.ok(Math.abs(o.x - g.run('s.x')) <= 10);
    assert.equal(o.k, 'x' + Math.round(o.x) + ',' + Math.round(o.y));
    assert.equal(o.t, 0);
  }
  assert.ok(placed.length >= 1);
  const list = J(g.run('s.pobs'));
  assert.deepEqual(list, placed);
  for (let i = 0; i < list.length; i++) {
    for (let j = 0; j < i; j++) {
      assert.ok(!(Math.abs(list[i].x - list[j].x) < 9 + 9 + 3 && Math.abs(list[i].y - list[j].y) < 14), 'no two overlap');
    }
  }
  const grid = J(g.run(`(() => { const out = []; const cx = Math.floor(${placed[0].x} / 44), cy = Math.floor(${placed[0].y} / 64);
    for (let j = cy - 1; j <= cy + 1; j++) for (let i = cx - 1; i <= cx + 1; i++) { const o = obs(i, j); if (o) out.push(o); } return out; })()`));
  for (const o of grid) {
    assert.ok(!(Math.abs(o.x - placed[0].x) < g.win.OHW(o) + 9 + 3 && Math.abs(o.y - placed[0].y) < 14), 'clear of ' + o.k);
  }
});

test('no path trees in the green or blue lane; ramps may go in the blue one', () => {
  const g = running();
  g.run(`s.y = ${300 * M}`);
  const ahead = () => g.run('s.y + 0.72 * H + 24');
  g.run(`s.x = laneG(${ahead()})`);
  for (const t of [0, 1, 4]) assert.equal(g.run(`placePathObj(${t})`), null, 'green lane, kind ' + t);
  g.run(`s.x = laneB(${ahead()})`);
  for (const t of [0, 1]) assert.equal(g.run(`placePathObj(${t})`), null, 'blue lane, kind ' + t);
  let ramp = null;
  for (let i = 0; i < 5 && !ramp; i++) ramp = J(g.run('placePathObj(4)'));
  assert.ok(ramp && g.run(`inLane(${ramp.x}, ${ramp.y})`) === 2, 'a ramp in the blue lane');
  g.run(`s.y = 300; s.x = liftX(s.y + 0.72 * H + 24)`);
  assert.equal(g.run('placePathObj(0)'), null, 'never on the lift line');
});

test('spawnPathObj: the next try 3 to 6 s of straight running later, or 0.5 s after a miss', () => {
  const g = running({ seed: 5 });
  g.run(`s.y = ${3000 * M}; s.x = laneB(s.y) + 400; s.streak = 2`);
  const kinds = new Set();
  for (let i = 0; i < 12; i++) {
    const o = J(g.run('spawnPathObj()'));
    const next = g.run('s.pathT');
    if (o) {
      kinds.add(o.t);
      assert.ok(next >= 5 && next <= 8, 'next at ' + next);
    } else assert.equal(next, 2.5);
    g.run('s.y += 200');
  }
  assert.ok([...kinds].every((t) => [0, 1, 4].includes(t)));
  g.run(`s.x = laneG(s.y + 0.72 * H + 24)`);
  assert.equal(g.run('spawnPathObj()'), null);
  assert.equal(g.run('s.pathT'), 2.5);
});

test('path obstacles far above are dropped; with two players the other gets a copy', () => {
  const g = world({ store: { 'dozizoza-name': 'Kim', 'dozizoza-players': '2' }, seed: 9 });
  g.run('start()');
  g.run(`s.y = ${3000 * M}; s.x = laneB(s.y) + 400`);
  g.run(`withP(1, () => { s.y = ${3000 * M} + 900; s.pobs = [{ t: 0, x: 1, y: s.y - H - 1, k: "old" }, { t: 0, x: 1, y: s.y - 5, k: "keep" }]; })`);
  g.run('s.pobs = [{ t: 0, x: 5, y: s.y - H - 1, k: "gone" }, { t: 1, x: 5, y: s.y - H, k: "stays" }]');
  let o = null;
  for (let i = 0; i < 8 && !o; i++) o = J(g.run('spawnPathObj()'));
  assert.ok(o);
  const mine = J(g.run('s.pobs')).map((p) => p.k);
  assert.deepEqual(mine, ['stays', o.k]);
  const theirs = J(g.run('withP(1, () => s.pobs)'));
  assert.deepEqual(theirs.map((p) => p.k), ['keep', o.k]);
  assert.equal(g.run('withP(1, () => s.pobs[1]) !== s.pobs[1]'), true, 'a copy, not the same record');
});
