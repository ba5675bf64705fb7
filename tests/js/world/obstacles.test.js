'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { refHash, refSeed, world, J } = require('./ref.js');

const M = 6;
const HW = [9, 9, 9, 8, 13];

// The raw grid obstacle worked out with the BigInt hash.
function refRaw(cx, cy, sd) {
  if (cy < 2) return null;
  const p = Math.min(0.85, 0.44 + (cy * 64) / 6 / 9000);
  if (refHash(cx, cy, 1 + sd) > p) return null;
  const q = refHash(cx, cy, 2 + sd);
  const t = q < 0.52 ? 0 : q < 0.64 ? 1 : q < 0.76 ? 2 : q < 0.92 ? 3 : 4;
  const j = 22 - HW[t] - 1;
  return {
    t,
    x: (cx + 0.5) * 44 + (2 * refHash(cx, cy, 3 + sd) - 1) * j,
    y: (cy + 0.5) * 64 + (2 * refHash(cx, cy, 4 + sd) - 1) * 12,
    k: cx + ',' + cy,
  };
}

// Every kept obstacle of rows cy0..cy1 and columns cx0..cx1.
function scan(g, cx0, cx1, cy0, cy1, fn = 'obs0') {
  return J(g.run(`(() => { const out = [];
    for (let cy = ${cy0}; cy <= ${cy1}; cy++) for (let cx = ${cx0}; cx <= ${cx1}; cx++) {
      const o = ${fn}(cx, cy); if (o) out.push(Object.assign({ cx, cy }, o)); }
    return out; })()`));
}

test('Classic raw obstacles: kinds and positions of a set of cells', () => {
  const g = world();
  const table = [
    [[-6, 2], null],
    [[0, 2], null],
    [[-5, 2], [0, -200.10372542962432, 154.7749571222812]],
    [[-2, 2], [1, -71.76860632561147, 159.8661721535027]],
    [[-1, 2], [2, -11.529837630689144, 150.68958266451955]],
    [[-4, 6], [3, -151.91964532993734, 412.8403472583741]],
    [[6, 6], [4, 286.12124963477254, 422.35432329773903]],
    [[-1, 8], [4, -14.729003839194775, 550.8838280867785]],
    [[-7, 10], [0, -276.4552293792367, 681.543961957097]],
    [[2, 1000], [0, 103.15818187221885, 64029.71039343998]],
    [[10, 5000], [0, 458.04423679970205, 320025.6963925082]],
  ];
  for (const [[cx, cy], want] of table) {
    const o = J(g.win.rawObs(cx, cy));
    assert.deepEqual(o, want && { t: want[0], x: want[1], y: want[2], k: cx + ',' + cy }, 'cell ' + cx + ',' + cy);
  }
});

test('raw obstacles equal the BigInt reference, Classic and seeded', () => {
  for (const custom of ['', '8675309']) {
    const g = world();
    g.run(`WORLD = { mode: ${custom ? '"custom"' : '"classic"'}, custom: "${custom}" }; applyWorld()`);
    const sd = custom ? refSeed('seed-' + custom) : 0;
    assert.equal(g.run('SD'), sd);
    const got = scan(g, -20, 20, -2, 60, 'rawObs').concat(scan(g, 990, 1023, 3000, 3010, 'rawObs'));
    const want = [];
    for (const [cx0, cx1, cy0, cy1] of [[-20, 20, -2, 60], [990, 1023, 3000, 3010]]) {
      for (let cy = cy0; cy <= cy1; cy++) {
        for (let cx = cx0; cx <= cx1; cx++) {
          const o = refRaw(cx, cy, sd);
          if (o) want.push(Object.assign({ cx, cy }, o));
        }
      }
    }
    assert.deepEqual(got, want);
  }
});

test('the two rows at the start are empty; the cabin tree stands at (9, -20) in every world', () => {
  for (const w of ['{ mode: "classic", custom: "" }', '{ mode: "daily", custom: "" }', '{ mode: "custom", custom: "77" }']) {
    const g = world();
    g.run('WORLD = ' + w + '; applyWorld()');
    const near = scan(g, -1023, 1023, -3, 1);
    assert.deepEqual(near, [{ cx: 0, cy: -1, t: 0, x: 9, y: -20, k: 'cabin-tree' }], w);
    assert.equal(g.run('rawObs(0, -1)'), null, 'the tree is no grid obstacle');
    assert.equal(g.run('obs(0, -1).k'), 'cabin-tree');
  }
});

test('density grows from 0.44 at the top to 0.85 by 3,690 m', () => {
  const g = world();
  const share = (cy0, cy1) => g.run(`(() => { let n = 0, all = 0;
    for (let cy = ${cy0}; cy <= ${cy1}; cy++) for (let cx = -300; cx < 300; cx++) { all++; if (rawObs(cx, cy)) n++; }
    return n / all; })()`);
  const top = share(2, 6);
  const deep = share(400, 404);
  assert.ok(Math.abs(top - 0.442) < 0.02, 'near the top ' + top);
  assert.ok(Math.abs(deep - 0.85) < 0.02, 'past 3,690 m ' + deep);
});

test('sea-side rules: obOk at the band edges', () => {
  const g = world();
  const ok = (t, m) => g.run(`obOk({ t: ${t}, x: 0, y: ${m * M} })`);
  const table = [
    // metres, then tree, dead tree, rock, mogul, ramp
    [99999.9, [1, 1, 1, 1, 1]],
    [100000, [0, 0, 1, 1, 1]],
    [100009.9, [0, 0, 1, 1, 1]],
    [100010, [0, 0, 0, 0, 0]],
    [100049.9, [0, 0, 0, 0, 0]],
    [100050, [0, 0, 0, 0, 1]],
    [100149.9, [0, 0, 0, 0, 1]],
    [100150, [1, 1, 0, 0, 1]],
  ];
  for (const [m, want] of table) {
    assert.deepEqual([0, 1, 2, 3, 4].map((t) => (ok(t, m) ? 1 : 0)), want, m + ' m');
  }
  assert.deepEqual([0, 1, 2, 3, 4].map((t) => g.run(`isBoat({ t: ${t}, x: 0, y: ${100150 * M} })`)), [true, true, false, false, false]);
  assert.equal(g.run(`isBoat({ t: 0, x: 0, y: ${100149.9 * M} })`), false);
});

test('the sea bands: empty beach, no rocks or moguls in the sea, no trees before the boats, ramps remain', () => {
  const g = world();
  g.run('DIFF = "pro"');
  // 99,990 m to 100,260 m.
  const cy0 = Math.floor((99990 * M) / 64);
  const cy1 = Math.floor((100260 * M) / 64);
  const all = scan(g, -60, 60, cy0, cy1);
  const band = (a, b) => all.filter((o) => o.y >= a * M && o.y < b * M);
  assert.ok(band(99990, 100000).length > 20, 'the slope runs on up to the sea');
  assert.deepEqual(band(100010, 100050), [], 'the beach is empty');
  assert.deepEqual(band(100000, 100150).filter((o) => o.t <= 1), [], 'no trees from 100,000 m to the boats');
  assert.deepEqual(all.filter((o) => o.y >= 100050 * M && (o.t === 2 || o.t === 3)), [], 'no rocks or moguls in the sea');
  const sea = band(100050, 100260);
  assert.ok(sea.some((o) => o.t === 4), 'ramps stay in the sea');
  const boats = band(100150, 100260).filter((o) => o.t <= 1);
  assert.ok(boats.length > 50, 'boats past 100,150 m');
  assert.ok(boats.every((o) => g.run(`isBoat(${JSON.stringify(o)})`)));
});

test('boat sizes come from the hash of the boat\'s whole position', () => {
  const g = world();
  const seen = new Set();
  const cy0 = Math.floor((100150 * M) / 64) + 1;
  for (let cy = cy0; cy < cy0 + 40 && seen.size < 3; cy++) {
    for (let cx = -20; cx <= 20; cx++) {
      const o = J(g.win.rawObs(cx, cy));
      if (!o || o.t > 1) continue;
      const r = refHash(Math.trunc(o.x), Math.trunc(o.y), 78);
      const want = r < 0.4 ? [10, 26] : r < 0.75 ? [10, 15] : [20, 17];
      const d = J(g.win.boatDims(o));
      assert.deepEqual([d.hw, d.hl, d.r], [...want, r]);
      assert.equal(g.win.OHW(o), want[0]);
      seen.add(want.join('x'));
    }
  }
  assert.equal(seen.size, 3, 'all three boat sizes occur');
  assert.deepEqual([0, 1, 2, 3, 4].map((t) => g.win.OHW({ t, x: 5, y: 100 })), HW);
});

test('boats keep apart, and ramps keep clear of boats', () => {
  const g = world();
  g.run('DIFF = "pro"');
  const cy0 = Math.floor((100150 * M) / 64) + 1;
  const cy1 = cy0 + 90;
  const kept = new Map(scan(g, -40, 40, cy0, cy1).map((o) => [o.k, o]));
  const raw = scan(g, -41, 41, cy0, cy1, 'rawObs');
  const rawAt = new Map(raw.map((o) => [o.k, o]));
  const dims = (o) => J(g.win.boatDims(o));
  let rampsCut = 0;
  let boatsCut = 0;
  for (const o of raw) {
    if (o.cx < -40 || o.cx > 40) continue;
    const left = rawAt.get(o.cx - 1 + ',' + o.cy);
    const right = rawAt.get(o.cx + 1 + ',' + o.cy);
    const boat = (n) => n && n.t <= 1;
    if (o.t === 4) {
      const close = [left, right].some((n) => boat(n) && Math.abs(n.x - o.x) < dims(n).hw + 17 && Math.abs(n.y - o.y) < 18);
      assert.equal(kept.has(o.k), !close, 'ramp ' + o.k);
      if (close) rampsCut++;
    }
    if (boat(o)) {
      const a = dims(o);
      const b = left && boat(left) ? dims(left) : null;
      const lower = b && (left.y > o.y ? b : a);
      const close = !!b && Math.abs(left.x - o.x) < a.hw + b.hw + 5 && Math.abs(left.y - o.y) < lower.hl + 4;
      assert.equal(kept.has(o.k), !close, 'boat ' + o.k);
      if (close) boatsCut++;
    }
  }
  assert.ok(rampsCut > 0 && boatsCut > 0, 'both rules had work: ' + rampsCut + ' ramps, ' + boatsCut + ' boats');
});

test('nothing stands past the safe width at the world\'s edges', () => {
  const g = world();
  const edge = scan(g, 1015, 1023, 100, 160).concat(scan(g, -1024, -1015, 100, 160));
  const raw = scan(g, 1015, 1023, 100, 160, 'rawObs').concat(scan(g, -1024, -1015, 100, 160, 'rawObs'));
  assert.ok(edge.length > 50);
  assert.ok(edge.every((o) => Math.abs(o.x) <= 45000 - 50));
  assert.ok(raw.some((o) => Math.abs(o.x) > 45000 - 50), 'the edge cells do hold raw obstacles past it');
  assert.equal(g.run('[XLIM, XMAX, XSAFE].join()'), '45000,44990,44950');
});

test('the lift line, the lanes and the trail signs are kept clear', () => {
  const g = world();
  g.run('WORLD = { mode: "custom", custom: "2024" }; applyWorld()');
  // 0 to 1,400 m, wide enough for the lift and the lane beside it.
  const all = scan(g, -16, 16, 0, Math.floor((1400 * M) / 64));
  assert.ok(all.length > 1500);
  const info = J(g.run(`(${JSON.stringify(all)}).map((o) => [liftX(o.y), laneG(o.y), laneB(o.y), laneK(o.y),
    signSpots(o.y).map((p) => [p.x, p.y])])`));
  let inK = 0;
  let bumpsInBlue = 0;
  all.forEach((o, i) => {
    if (o.k === 'cabin-tree') return;
    const [lx, gx, bx, kx, spots] = info[i];
    const hw = HW[o.t];
    assert.ok(!(Math.abs(o.x - lx) < 14 + hw && o.y < 7530), 'lift line ' + o.k);
    if (o.y >= 30) {
      assert.ok(Math.abs(o.x - gx) >= 28 + hw, 'green lane ' + o.k);
      if (o.t <= 2) assert.ok(Math.abs(o.x - bx) >= 20 + hw, 'blue lane ' + o.k);
      else if (Math.abs(o.x - bx) < 20 + hw) bumpsInBlue++;
    }
    if (o.y >= 300 && Math.abs(o.x - kx) < 16 + hw) inK++;
    for (const [sx, sy] of spots) assert.ok(!(Math.abs(o.x - sx) < hw + 10 && Math.abs(o.y - sy) < 14), 'sign ' + o.k);
  });
  assert.ok(bumpsInBlue > 0, 'moguls and ramps stay in the blue lane');
  assert.ok(inK > 0, 'the lane beside the lift keeps its obstacles');
});

test('on Professional the lanes fill up past 1,501 m; the sign gaps remain', () => {
  const g = world();
  const inGreen = (diff) => {
    g.run(`DIFF = "${diff}"`);
    const rows = scan(g, -16, 16, Math.floor((1510 * M) / 64), Math.floor((1800 * M) / 64));
    return rows.filter((o) => Math.abs(o.x - g.win.laneG(o.y)) < 28 + HW[o.t]).length;
  };
  assert.equal(inGreen('normal'), 0);
  assert.ok(inGreen('pro') > 10);
  g.run('DIFF = "pro"');
  // The green sign at 1,440 units steps of 240 m: 1,680 m is the seventh.
  const spot = J(g.run(`signSpots(${1680 * M})`)).find((p) => p.lane === 'g');
  assert.ok(spot, 'a sign spot past the lane end');
  const near = scan(g, -16, 16, Math.floor((spot.y - 40) / 64), Math.floor((spot.y + 40) / 64));
  assert.deepEqual(near.filter((o) => Math.abs(o.x - spot.x) < HW[o.t] + 10 && Math.abs(o.y - spot.y) < 14), []);
});

test('the fox spot is clear in runs with the fox; chainsaw cuts are per player', () => {
  const g = world({ store: { 'dozizoza-name': 'Kim', 'dozizoza-players': '2' } });
  g.run('DIFF = "pro"');
  const cy = Math.floor((20000 * M) / 64);
  const zone = (o, fx) => Math.abs(o.y - 20000 * M) < 16 && Math.abs(o.x - fx) < 24;
  g.run('s.foxOn = false');
  const fx = g.run('foxSpot().x');
  assert.equal(fx, g.run(`laneG(${20000 * M}) - 37`));
  const without = scan(g, -16, 16, cy - 1, cy + 1);
  g.run('s.foxOn = true');
  const withFox = scan(g, -16, 16, cy - 1, cy + 1);
  assert.deepEqual(withFox.filter((o) => zone(o, fx)), []);
  assert.deepEqual(withFox, without.filter((o) => !zone(o, fx)));

  const tree = scan(g, -16, 16, 40, 60).find((o) => o.t === 0);
  g.run(`s.cut = dict(); s.cut[${JSON.stringify(tree.k)}] = 1`);
  assert.equal(g.run(`obs(${tree.cx}, ${tree.cy})`), null, 'gone for the player who cut it');
  assert.equal(g.run(`withP(1, () => obs(${tree.cx}, ${tree.cy}).k)`), tree.k, 'still there for the other');
  assert.equal(g.run(`obs0(${tree.cx}, ${tree.cy}).k`), tree.k);
});
