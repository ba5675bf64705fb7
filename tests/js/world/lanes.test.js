'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { world, J } = require('./ref.js');

const M = 6;

// The planner as written out step by step: every candidate sums treePen
// over the six look-ahead rows on its own.
const REF_PLAN = `(steps) => {
  const P = [[0], [0]];
  const W = [1, 0.8, 0.6, 0.45, 0.3, 0.2];
  const D = [-4.5, -2, 0, 2, 4.5];
  for (let i = 1; i <= steps; i++) {
    for (const lane of [0, 1]) {
      const p = P[lane][i - 1];
      const y = 16 * i;
      const hw = lane ? 20 : 28;
      let best = null;
      let bestCost = Infinity;
      for (const d of D) {
        const c = Math.max(-36, Math.min(36, p + d));
        let cost = 0.04 * Math.abs(c) + 0.03 * Math.abs(d);
        for (let j = 0; j < 6; j++) cost += W[j] * treePen(laneBase(lane, y + 16 * j) + c, y + 16 * j, y + 16 * (j + 1), hw);
        if (cost < bestCost) { bestCost = cost; best = c; }
      }
      if (lane === 1) {
        const g = laneBase(0, y) + P[0][i];
        if (laneBase(1, y) + best < g + 54) best = g + 54 - laneBase(1, y);
      }
      P[lane].push(best);
    }
  }
  return P;
}`;

test('the lane plan is exactly the six-step look-ahead over treePen', () => {
  for (const w of ['{ mode: "classic", custom: "" }', '{ mode: "custom", custom: "424242" }']) {
    const g = world();
    g.run('WORLD = ' + w + '; applyWorld()');
    const want = J(g.run(`(${REF_PLAN})(520)`));
    g.run('laneB(520 * 16)');
    const got = J(g.run('[PLN[0].slice(0, 521), PLN[1].slice(0, 521)]'));
    assert.deepEqual(got, want, w);
    const moves = new Set();
    for (let i = 1; i < 521; i++) moves.add(got[0][i] - got[0][i - 1]);
    assert.ok(moves.size >= 4, 'the green lane steers: ' + [...moves]);
    assert.ok(got[0].every((c) => Math.abs(c) <= 36), 'green offsets stay within 36');
  }
});

test('lane centres: base line plus the offset interpolated between steps; blue keeps its distance', () => {
  const g = world();
  g.run('WORLD = { mode: "daily", custom: "" }; applyWorld()');
  const r = J(g.run(`(() => { laneB(16 * 900); const out = [];
    for (let i = 0; i < 900; i++) out.push([laneG(16 * i), laneB(16 * i), laneBase(0, 16 * i), laneBase(1, 16 * i),
      PLN[0][i], PLN[1][i], laneG(16 * i + 4) - laneBase(0, 16 * i + 4), PLN[0][i + 1]]);
    return out; })()`));
  r.forEach(([gc, bc, gb, bb, go, bo, q, next], i) => {
    assert.equal(gc, gb + go, 'green at step ' + i);
    assert.equal(bc, bb + bo, 'blue at step ' + i);
    // Both plans start at offset 0, where the lanes are 48 apart.
    if (i > 0) assert.ok(bc - gc >= 54 - 1e-9, 'blue at least 54 units right of green at step ' + i);
    assert.ok(Math.abs(q - (go * 0.75 + next * 0.25)) < 1e-9, 'a quarter of the way to the next step at ' + i);
  });
  // The hand-worked base line at y = 3,500 units (g = 1 - 1/e) in Classic.
  g.run('WORLD = { mode: "classic", custom: "" }; applyWorld()');
  const y = 3500;
  const gr = 1 - Math.exp(-1);
  const c = 40 * Math.sin(y / 900) + 15 * Math.sin(y / 310 + 1);
  const sp = 24 + 190 * gr;
  assert.ok(Math.abs(g.run(`laneBase(0, ${y})`) - (c - sp + 14 * Math.sin(y / 420) * gr)) < 1e-9);
  assert.ok(Math.abs(g.run(`laneBase(1, ${y})`) - (c + sp + 14 * Math.sin(y / 500 + 2) * gr)) < 1e-9);
});

test('the plan grows on demand, once: frames and repeated questions plan nothing new', () => {
  const g = world();
  g.run('applyWorld(); var PLANNED = 0; var planStep0 = planStep; planStep = (l, i) => { PLANNED++; return planStep0(l, i); }');
  const base = g.run('PLN[0].length');
  g.run(`laneG(${2000 * M}); laneB(${2000 * M})`);
  assert.deepEqual(g.run('[PLN[0].length, PLN[1].length]'), [752, 752]);
  const n = g.run('PLANNED');
  g.run(`laneG(${2000 * M}); laneG(${1000 * M}); laneB(${1500 * M}); inLane(0, ${1800 * M})`);
  assert.equal(g.run('PLANNED'), n, 'asking again plans nothing');
  assert.ok(n > 0 && base === 470);

  // A far jump down the slope pays once.
  g.run('start(); s.y = ' + 20000 * M);
  g.run(`laneG(s.y + 300); laneB(s.y + 300)`);
  const jump = g.run('PLANNED');
  assert.ok(jump - n > 2 * 6500, 'planned ' + (jump - n) + ' steps');
  for (let i = 0; i < 20; i++) {
    g.run('s.y += 6; laneG(s.y + 300); laneB(s.y + 300); for (let cx = -8; cx <= 8; cx++) obs(cx, Math.floor((s.y + 200) / 64))');
  }
  assert.ok(g.run('PLANNED') - jump <= 2 * 10, 'moving on plans only the new rows');
});

test('inLane: green, then blue, then beside the lift from 50 m; lanes start at 5 m and end at 1,501 m on Professional', () => {
  const g = world();
  g.run('applyWorld()');
  const at = (x, y, m) => g.run(`inLane(${x}, ${y}${m == null ? '' : ', ' + m})`);
  const y = 400 * M;
  const gx = g.win.laneG(y);
  const bx = g.win.laneB(y);
  const kx = g.win.laneK(y);
  const table = [
    [gx, y, null, 1], [gx + 27.9, y, null, 1], [gx + 28, y, null, 0], [gx + 28, y, 1, 1],
    [bx, y, null, 2], [bx - 19.9, y, null, 2], [bx + 20, y, null, 0],
    [kx, y, null, 3], [kx + 15.9, y, null, 3], [kx + 16, y, null, 0],
    [g.win.laneG(29), 29, null, 0], [g.win.laneG(30), 30, null, 1],
    [g.win.laneK(299), 299, null, 0], [g.win.laneK(300), 300, null, 3],
  ];
  for (const [x, yy, m, want] of table) assert.equal(at(x, yy, m), want, `inLane(${x}, ${yy}, ${m})`);

  assert.equal(g.run('laneEnd()'), 100010 * M);
  const end = 1501 * M;
  const before = end - 1;
  assert.equal(at(g.win.laneG(before), before), 1);
  assert.equal(at(g.win.laneG(end), end), 1, 'Normal: the lanes run on');
  g.run('DIFF = "pro"');
  assert.equal(g.run('laneEnd()'), 1501 * M);
  assert.equal(at(g.win.laneG(before), before), 1);
  assert.equal(at(g.win.laneG(end), end), 0);
  assert.equal(at(g.win.laneB(end + 600), end + 600), 0);
});

test('the lane beside the lift drifts away from the line after 50 m', () => {
  const g = world();
  g.run('applyWorld()');
  for (const y of [0, 150, 300]) assert.equal(g.win.laneK(y), g.win.liftX(y) + 46, 'y ' + y);
  for (const y of [600, 3000, 7000]) {
    const d = y - 300;
    const g2 = 1 - Math.exp(-d / 4000);
    const want = g.win.liftX(y) + 46 + 230 * g2 + 16 * Math.sin(d / 380) * g2;
    assert.ok(Math.abs(g.win.laneK(y) - want) < 1e-9, 'y ' + y);
  }
});

test('the lift: 26 towers beside the blue lane, 150 chairs on a 300.48-unit span', () => {
  const g = world();
  g.run('WORLD = { mode: "custom", custom: "55" }; applyWorld()');
  const L = J(g.run('LIFT'));
  assert.deepEqual([L.y0, L.y1, L.n, L.sp, L.ch, L.spd, L.xs.length], [-12, 7500, 25, 300.48, 100, 42, 26]);
  assert.equal(g.run('chairCount()'), 150);
  // The top station stands above the first plan row and takes its offset.
  assert.equal(L.xs[0], g.run('laneBase(1, -12)') + g.run('PLN[1][0]') + 104);
  assert.ok(Number.isFinite(L.xs[0]));
  for (let k = 1; k <= 25; k++) assert.equal(L.xs[k], g.win.laneB(-12 + k * L.sp) + 104, 'tower ' + k);
  for (let k = 0; k < 25; k++) {
    const mid = -12 + (k + 0.5) * L.sp;
    assert.ok(Math.abs(g.win.liftX(mid) - (L.xs[k] + L.xs[k + 1]) / 2) < 1e-9, 'halfway after tower ' + k);
  }
  assert.equal(g.win.liftX(-500), L.xs[0]);
  assert.ok(Math.abs(g.win.liftX(9000) - L.xs[25]) < 0.01, 'past the bottom the line stays at the station');

  const chair = (i, t) => J(g.run(`chairAt(${i}, ${t})`));
  const loop = 2 * 7512;
    const table = [
    [0, 0, { k: '0_0', up: false, y: -12, dx: 6 }],
    [75, 0, { k: '75_0', up: false, y: 7488, dx: 6 }],
    [76, 0, { k: '76_0', up: true, y: 7500 - 88, dx: -6 }],
    [149, 0, { k: '149_0', up: true, y: 7500 - 7388, dx: -6 }],
    [0, 10, { k: '0_0', up: false, y: 408, dx: 6 }],
    [146, 12, { k: '146_1', up: false, y: -12 + 80, dx: 6 }],
    [149, 100, { k: '149_1', up: false, y: -12 + (14900 + 4200 - loop), dx: 6 }],
  ];
  for (const [i, t, want] of table) {
    const c = chair(i, t);
    assert.deepEqual([c.k, c.up], [want.k, want.up], 'chair ' + i + ' at ' + t);
    assert.ok(Math.abs(c.y - want.y) < 1e-6, 'chair ' + i + ' y ' + c.y);
    assert.ok(Math.abs(c.x - (g.win.liftX(c.y) + want.dx)) < 1e-9);
    assert.equal(c.seed, 977 * i + Number(want.k.split('_')[1]));
  }
});

test('riders: colours from their lists, cached per seed; six in ten trips carry one', () => {
  const g = world();
  const hats = ['#2f6fe0', '#f2f2f2', '#d62828', '#2a2a2a', '#f2b21d', '#2fa84f'];
  const skins = ['#f1c9a5', '#d9a273', '#8c5a3b'];
  const skis = ['#1e3a8a', '#b91c1c', '#065f46', '#92400e', '#4c1d95', '#1f2937'];
  const used = { hat: new Set(), skin: new Set(), skis: new Set() };
  let on = 0;
  for (let seed = 0; seed < 1500; seed += 1) {
    const r = J(g.win.rider(seed));
    assert.ok(hats.includes(r.hat) && skins.includes(r.skin) && skis.includes(r.skis), 'seed ' + seed);
    assert.equal(r.jacket.length, 5);
    assert.equal(r.h, g.win.hash(seed, 11, 3));
    used.hat.add(r.hat);
    used.skin.add(r.skin);
    used.skis.add(r.skis);
    if (g.win.riderOn(seed)) on++;
  }
  assert.deepEqual([used.hat.size, used.skin.size, used.skis.size], [6, 3, 6]);
  assert.ok(Math.abs(on / 1500 - 0.6) < 0.04, 'share with a rider ' + on / 1500);
  assert.equal(g.run('rider(12) === rider(12)'), true);
  const r = J(g.win.rider(12));
  const hsl = g.run(`hsl2hex(hash(12, 5, 3) * 360, 0.7 + 0.2 * hash(12, 6, 3), 0.46 + 0.08 * hash(12, 7, 3))`);
  assert.equal(r.jacket[2], hsl, 'the middle shade is the jacket colour itself');
});

test('chairsNear: riders within 260 units, without the chair the player rides up', () => {
  const g = world();
  g.run('start(); s.y = 3000; s.anim = 37.5');
  const near = J(g.run('chairsNear()'));
  assert.ok(near.length > 3);
  assert.ok(near.every((c) => Math.abs(c.y - 3000) <= 260 && g.win.riderOn(c.seed)));
  const all = J(g.run('Array.from({ length: 150 }, (_, i) => chairAt(i, 37.5))'));
  const want = all.filter((c) => Math.abs(c.y - 3000) <= 260 && g.win.riderOn(c.seed)).map((c) => c.k);
  assert.deepEqual(near.map((c) => c.k), want);
  const up = near.find((c) => c.up);
  g.run(`s.lift = { i: ${up.i} }`);
  assert.deepEqual(J(g.run('chairsNear()')).map((c) => c.k), want.filter((k) => k !== up.k));
});

test('trail signs: beside each lane at fixed distances, to the lane end; spots stay past it', () => {
  const g = world();
  g.run('applyWorld()');
  const signs = J(g.run('signsRange(0, 3000)'));
  assert.deepEqual(signs.map((p) => p.k), ['40_g', '40_b', '310_k', '720_b', '1440_g', '1750_k', '2160_b', '2880_g']);
  for (const p of signs) {
    const want = p.lane === 'g' ? g.win.laneG(p.y) - 37 : p.lane === 'b' ? g.win.laneB(p.y) + 29 : g.win.laneK(p.y) + 25;
    assert.equal(p.x, want, p.k);
  }
  assert.deepEqual(J(g.run('signsRange(1500, 1700)')).map((p) => p.k), ['1440_g'], 'from 60 units above the range');
  g.run('start(); s.y = 1100');
  assert.deepEqual(J(g.run('signsNear()')).map((p) => p.k), ['720_b', '1440_g'], 'from 620 to 1,520 units');

  const end = 1501 * M;
  const last = J(g.run(`signsRange(${end - 2000}, ${end + 3000})`)).map((p) => p.y);
  assert.ok(last.some((y) => y > end), 'Normal: signs go on');
  g.run('DIFF = "pro"');
  const pro = J(g.run(`signsRange(${end - 2000}, ${end + 3000})`)).map((p) => p.y);
  assert.ok(pro.length > 0 && pro.every((y) => y <= end));
  assert.deepEqual(J(g.run(`signSpots(${1680 * M})`)).map((p) => p.k), [1680 * M + '_g'], 'the spot stays past the lane end');
  assert.deepEqual(J(g.run(`signSpots(${100000 * M + 10})`)), [], 'nothing from 100,000 m');
});
