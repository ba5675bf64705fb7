'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const J = (v) => JSON.parse(JSON.stringify(v));

// Records which sprite each drawObs call stamps and how (plain, mirrored,
// swaying), the rectangles drawn live and the tree fires asked for.
function game(opts = {}) {
  const g = loadGame(Object.assign({ store: { 'dozizoza-name': 'Kim' } }, opts));
  g.run(`var LOG = [];
    const gs0 = getSprite;
    getSprite = (key, ...a) => { const e = gs0(key, ...a); e.k = key; return e; };
    blit = (e) => LOG.push(['blit', e.k]);
    blitF = (e) => LOG.push(['blitF', e.k]);
    blitSway = (e, x, y, ph) => LOG.push(['sway', e.k, ph]);
    R = (x, y, w, h, c) => LOG.push(['R', c, x, y, w, h]);
    globalThis.treeFire = (...a) => LOG.push(['fire', ...a]);`);
  g.draw = (o, x = 100, y = 50) => {
    g.run(`LOG = []; drawObs(${JSON.stringify(o)}, ${x}, ${y})`);
    return J(g.run('LOG'));
  };
  g.stamp = (o) => g.draw(o).filter((e) => e[0] !== 'R' && e[0] !== 'fire').map((e) => e[0] + ' ' + e[1]);
  return g;
}

test('drawObs: the look of each obstacle comes from its whole-unit position', () => {
  const g = game();
  const table = [
    // kind, x, y -> stamps
    [0, -398.2, 500.9, ['sway tree0']],
    [0, -395, 500, ['sway tree1']],
    [0, -400, 500, ['sway tree2']],
    [0, -397.9, 500.5, ['sway tree3']],
    [1, -399, 500, ['blit dead120']],
    [1, -398, 500, ['blit dead121']],
    // variant 2 is shape 0 mirrored, 3 the broken dead tree
    [1, -397, 500, ['blitF dead120']],
    [1, -400, 500, ['blit dead12stump']],
    [2, -394, 500, ['blit rock0']],
    [2, -400, 500, ['blit rock1']],
    [2, -399, 500, ['blit rock3']],
    // -393.6 truncates to -393 (the cluster); flooring would give -394 (rock0)
    [2, -393.6, 500.4, ['blit rock3']],
    // moguls: the whole part of 7x, remainder kept non-negative
    [3, 2.1, 900, ['blit mogul0']],
    [3, 3.1, 900, ['blit mogul1']],
    [3, -3.3, 900, ['blit mogul1']],
    [3, -2.9, 900, ['blit mogul0']],
    [4, -12.7, 900, ['blit ramp3']],
  ];
  for (const [t, x, y, want] of table) assert.deepEqual(g.stamp({ t, x, y, k: 'o' }), want, `kind ${t} at ${x}, ${y}`);
  // Trees sway with the phase of their view position.
  const sway = g.draw({ t: 0, x: -395, y: 500, k: 'o' }, 40, 20)[0];
  assert.ok(Math.abs(sway[2] - (0.045 * 40 + 0.01 * 20)) < 1e-12);
});

test('drawObs: past the tree line trees and dead trees are the boats that collide', () => {
  const g = game();
  const seen = new Set();
  for (let i = 0; i < 300; i++) {
    const o = { t: i % 2, x: -2000 + 13.37 * i - (i % 3) * 0.61, y: 100150 * 6 + 97.3 * i + 0.55, k: 'b' + i };
    const [stamp] = g.draw(o);
    const dims = J(g.run(`boatDims(${JSON.stringify(o)})`));
    const kind = dims.r < 0.4 ? 'boat' : dims.r < 0.75 ? 'boatB' : 'boatT2';
    const m = /^(boat|boatB|boatT2)(\d+)$/.exec(stamp[1]);
    assert.ok(m, stamp[1]);
    assert.equal(m[1], kind, `boat ${i} at ${o.x}`);
    assert.ok(Number(m[2]) >= 0 && Number(m[2]) < 16);
    seen.add(m[1] + ':' + stamp[0]);
  }
  // All three kinds, plain and mirrored.
  assert.equal(seen.size, 6, [...seen].join());
});

test('drawObs: the Christmas star shows on 21 to 25 December only', () => {
  const at = (month, day) => Date.UTC(2026, month, day, 12, 0, 0);
  const star = { t: 0, x: -349, y: 500, k: 'o' };
  const table = [[11, 20, 'tree'], [11, 21, 'x'], [11, 25, 'x'], [11, 26, 'tree'], [0, 23, 'tree']];
  for (const [m, d, want] of table) {
    const g = game({ now: at(m, d) });
    const key = g.stamp(star)[0];
    assert.equal(key.endsWith('x'), want === 'x', `${m + 1}/${d}: ${key}`);
    // A tree without the star hash never carries one.
    assert.ok(!g.stamp({ t: 0, x: -395, y: 500, k: 'p' })[0].endsWith('x'));
  }
});

test('drawObs: burning, burnt and smoking by the age of the fire', () => {
  const g = game();
  const tree = { t: 0, x: -397.9, y: 500.5, k: '7,9' };
  const deadT = { t: 1, x: -398, y: 500, k: '8,9' };
  const at = (o, age) => {
    g.run(`s.tb = { ${JSON.stringify(o.k)}: { age: ${age}, x: 0, y: 0, doomed: false } }`);
    return g.draw(o);
  };
  const kinds = (log) => log.map((e) => (e[0] === 'fire' ? 'fire' : e[0] + ' ' + e[1]));
  // Burning: the tree as usual and its fire, seeded by its whole x.
  assert.deepEqual(at(tree, 2.5), [['sway', 'tree3', 0.045 * 100 + 0.01 * 50], ['fire', 100, 50, -397, 2.5]]);
  // From 6 s: the dead tree of its own variant (3: the broken one), a scorch and smoke until 10 s.
  assert.deepEqual(kinds(at(tree, 6)), ['blit dead12stump', 'R #2a2a2e', 'R #6b6b6b', 'R #929292']);
  assert.deepEqual(kinds(at(tree, 12)), ['blit dead12stump', 'R #2a2a2e']);
  assert.deepEqual(at(tree, 12)[1], ['R', '#2a2a2e', 97, 50, 7, 1]);
  // A dead tree burns down to a charred stub.
  assert.deepEqual(kinds(at(deadT, 3)), ['blit dead121', 'fire']);
  assert.deepEqual(kinds(at(deadT, 8)), ['R #17110d', 'R #0e0b09', 'R #2a2a2e', 'R #6b6b6b', 'R #929292']);
  // Another tree's fire changes nothing.
  g.run('s.tb = { other: { age: 9 } }');
  assert.deepEqual(g.stamp(tree), ['sway tree3']);
});

test('drawObs: with two players the older of both players\' fires shows', () => {
  const g = game();
  const tree = { t: 0, x: -397.9, y: 500.5, k: '7,9' };
  g.run(`NP = 2; PL[0].tb = new Map([["7,9", { age: 1 }]]); PL[1].tb = { "7,9": { age: 7 } }`);
  assert.deepEqual(g.stamp(tree), ['blit dead12stump']);
  g.run('NP = 1');
  assert.deepEqual(g.draw(tree).map((e) => e[0]), ['sway', 'fire']);
});

test('tree variants: 1 is a pixel wider per side at every tier\'s base, 2 and 3 differ only in palette', () => {
  const g = loadGame({ store: { 'dozizoza-name': 'Kim' } });
  const pixels = (v) => J(g.run(`(() => { const m = {}; paintTree((x, y, w, h, c) => {
    for (let yy = y; yy < y + h; yy++) for (let xx = Math.round(x); xx < Math.round(x + w); xx++) m[xx + ',' + yy] = c; }, ${v}, false);
    return m; })()`));
  const [a, b, c, d] = [0, 1, 2, 3].map(pixels);
  const span = (m, y) => {
    const xs = Object.keys(m).map((k) => k.split(',').map(Number)).filter(([, yy]) => yy === y).map(([x]) => x);
    return [Math.min(...xs), Math.max(...xs)];
  };
  // Tier k's lowest row lies 12 + 10k rows above the anchor row 74.
  for (let k = 0; k < 5; k++) {
    const y = 74 - 12 - 10 * k;
    const [l0, r0] = span(a, y);
    assert.deepEqual(span(b, y), [l0 - 1, r0 + 1], 'tier ' + k);
  }
  assert.deepEqual(Object.keys(c).sort(), Object.keys(d).sort());
  const pal = J(g.run('TREE_PAL'));
  const role = (p, col) => Object.keys(p).filter((k) => p[k] === col);
  for (const k of Object.keys(c)) {
    const rc = role(pal[2], c[k]);
    if (rc.length) assert.ok(rc.some((r) => pal[3][r] === d[k]), k);
    else assert.equal(c[k], d[k], k);
  }
});
