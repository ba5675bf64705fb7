'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const J = (v) => JSON.parse(JSON.stringify(v));

// Canvas contexts that record fills with their colour and alpha, and paths.
function recording(win) {
  win.HTMLCanvasElement.prototype.getContext = function getContext() {
    if (this.__ctx) return this.__ctx;
    const log = [];
    const c = {
      canvas: this, log, fillStyle: '#000', strokeStyle: '#000', globalAlpha: 1, lineWidth: 1, imageSmoothingEnabled: true,
      fillRect(x, y, w, h) { log.push(['fillRect', this.fillStyle, x, y, w, h, this.globalAlpha]); },
      setTransform() {}, clearRect() {}, drawImage(img, ...a) { log.push(['drawImage', ...a]); },
      save() {}, restore() {}, translate() {}, rotate() {}, scale() {}, clip() {}, rect() {},
      beginPath() { log.push(['beginPath']); }, moveTo(x, y) { log.push(['moveTo', x, y]); },
      lineTo(x, y) { log.push(['lineTo', x, y]); }, fill() { log.push(['fill', this.fillStyle]); },
      stroke() { log.push(['stroke', this.strokeStyle, this.lineWidth]); },
      getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
      putImageData() {},
    };
    this.__ctx = c;
    return c;
  };
}

function game(opts = {}) {
  return loadGame(Object.assign({ store: { 'dozizoza-name': 'Kim' }, before: recording }, opts));
}

// Runs fn in the page with `cur` recording fills as [colour, x, y, w, h, alpha].
function fills(g, code) {
  g.run('var REC = []; var KEEP = cur; cur = { globalAlpha: 1, set fillStyle(v) { this.f = v; }, get fillStyle() { return this.f; },'
    + ' fillRect(x, y, w, h) { REC.push([this.f, x, y, w, h, this.globalAlpha]); }, save() {}, restore() {}, translate() {},'
    + ' rotate() {}, scale() {}, beginPath() {}, rect() {}, clip() {}, setTransform() {}, drawImage() {} }');
  try {
    g.run(code);
  } finally {
    g.run('cur = KEEP');
  }
  return J(g.run('REC'));
}

test('markBits: glyphs one unlit column apart, widths of lane labels and the winner banner', () => {
  const g = game();
  const width = (t) => g.run(`markBits(${JSON.stringify(t)})[0].length`);
  assert.equal(width('100000m'), 29);
  assert.equal(width('500m'), 3 * 3 + 5 + 3);
  assert.equal(width('WINNER'), 5 + 3 + 4 + 4 + 3 + 3 + 5);
  assert.deepEqual(J(g.run('markBits("WINNER")')), [
    '#...#.###.#..#.#..#.###.##.',
    '#...#..#..##.#.##.#.#...#.#',
    '#.#.#..#..#.##.#.##.##..##.',
    '##.##..#..#..#.#..#.#...#.#',
    '#...#.###.#..#.#..#.###.#.#',
  ]);
  assert.equal(g.run('markBits("12") === markBits("12")'), true);
});

// Which lanes carry the label of the marker at y: the ink pixels by row.
function labelRows(g, y) {
  const got = fills(g, `s.x = 0; s.y = ${y}; W = 2000; H = 1; drawLanes(Math.round(laneG(${y})) - 1000, ${y})`);
  return got.filter((f) => f[0] === '#44546f');
}

test('drawLanes: the 100,000 m label fits the green and blue lanes but not the lift-side lane', () => {
  const g = game();
  const y = 200 * 3000;
  const ink = labelRows(g, y);
  assert.ok(ink.length > 0);
  const camX = g.run(`Math.round(laneG(${y})) - 1000`);
  const centres = ['laneG', 'laneB', 'laneK'].map((f) => g.run(`Math.round(${f}(${y}))`) - camX);
  const near = (c) => ink.filter((f) => Math.abs(f[1] - c) <= 15).length;
  // The middle row of "100000m": a lit pixel count that only a whole label has.
  const mid = g.run('[...markBits("100000m")[2]].filter((c) => c === "#").length');
  assert.deepEqual(centres.map(near), [mid, mid, 0]);
  // The label is centred on the lane's centre and 29 wide.
  const xs = ink.filter((f) => Math.abs(f[1] - centres[0]) <= 15).map((f) => f[1]);
  assert.equal(Math.max(...xs) - Math.min(...xs) <= 28, true);
  assert.equal(Math.min(...xs) >= centres[0] - 14, true);
});

test('lane starts are rounded over nine rows; inMark covers the markers and nothing else', () => {
  const g = game();
  assert.deepEqual(J(g.run('[0, 1, 2, 3, 4, 5, 6, 7, 8, 9].map(laneInset)')), [9, 5, 3, 2, 2, 1, 1, 0, 0, -1]);
  // The first row of the green lane: inset 9 on both sides plus the one-pixel round-off.
  const row = fills(g, 'W = 2000; H = 1; drawLanes(Math.round(laneG(LS)) - 1000, LS)');
  const band = row.filter((f) => f[0] === g.run('C.band') || f[0] === g.run('C.edgeG'));
  const green = band.filter((f) => Math.abs(f[1] - 1000) < 40);
  const xs = green.flatMap((f) => [f[1], f[1] + f[3] - 1]);
  assert.deepEqual([Math.min(...xs), Math.max(...xs)], [1000 - 28 + 9 - 1, 1000 + 28 - 9]);
  const table = [
    // x from the green lane's centre, y: on a marker?
    ['laneG(3000)', 3000, true],
    ['laneG(3004)', 3004, true],
    ['laneG(3005)', 3005, false],
    ['laneG(2996) + 28', 2996, true],
    ['laneG(3000) + 29', 3000, false],
    ['laneB(6000) - 20', 6000, true],
    ['laneK(3000)', 3000, true],
    ['laneG(0)', 0, false],
    ['laneG(1500)', 1500, false],
  ];
  for (const [x, y, want] of table) assert.equal(g.run(`inMark(${x}, ${y})`), want, x);
  // On Professional the lanes end at 1,501 m: no marker past them.
  g.run('DIFF = "pro"');
  assert.equal(g.run('inMark(laneG(9000), 9000)'), true);
  assert.equal(g.run('inMark(laneG(12000), 12000)'), false);
});

test('trails and grain leave the distance markers clear; trails stop at the sea', () => {
  const g = game();
  const y = 3000;
  const got = fills(g, `s.x = laneG(${y}); s.y = ${y}; s.trail = [[laneG(${y}), ${y}], [laneG(${y}) + 40, ${y}],`
    + ` [laneG(${y}), ${y} + 20], [0, BCH0 + 3], [0, BCH1 + 1]]; drawTrails(Math.round(s.x) - 100, ${y} - 50)`);
  // The point on the marker is left out; beside the lane and below the marker they show.
  assert.deepEqual(got.map((f) => f.slice(1, 5)), [[140, 50, 1, 1], [100, 70, 1, 1]]);
  const sea = fills(g, 's.trail = [[0, BCH0 + 3], [0, BCH1 + 1], [5, BCH0 + 4, 2]]; drawTrails(-10, BCH0 - 10)');
  assert.deepEqual(sea.map((f) => [f[0], f[1], f[2], f[3]]), [['#b89a5e', 10, 13, 1], ['#b89a5e', 15, 14, 2]]);
  const grain = fills(g, `W = 400; H = 260; drawGrain(Math.round(laneG(${y})) - 200, ${y} - 130)`);
  const camX = g.run(`Math.round(laneG(${y})) - 200`);
  for (const f of grain) {
    assert.equal(g.run(`inMark(${f[1] + camX}, ${f[2] + y - 130})`), false, 'grain on a marker at ' + f.slice(1, 3));
  }
  assert.ok(grain.length > 100);
});

test('the camera never shakes without an avalanche; 55 units behind one it shakes by at most one unit', () => {
  const g = game({ seed: 7 });
  g.run('s.x = 100.4; s.y = 5000.2; s.mode = "play"; W = 400; H = 260; VF = 0.3');
  const base = J(g.run('[Math.round(s.x) - Math.round(W / 2), Math.round(s.y) - Math.round(H * VF)]'));
  for (let i = 0; i < 50; i++) assert.deepEqual(J(g.run('camera()')), base);
  g.run('s.av = { y: 5000.2 - 55 }');
  const seen = new Set();
  for (let i = 0; i < 200; i++) {
    const [x, y] = J(g.run('camera()'));
    const d = [x - base[0], y - base[1]];
    assert.ok(Math.abs(d[0]) <= 1 && Math.abs(d[1]) <= 1, 'shake ' + d);
    seen.add(d.join(','));
  }
  assert.ok(seen.size > 3, 'it does shake: ' + [...seen]);
  g.run('s.mode = "over"');
  for (let i = 0; i < 20; i++) assert.deepEqual(J(g.run('camera()')), base);
});

function twoPlayers(g) {
  g.run('NP = 2; resize(); start()');
  g.run('PL[0].x = laneG(6000); PL[0].y = 6000; PL[1].x = laneG(6000); PL[1].y = 6000 + 123.6 * M');
}

test('two players: the other player 123.6 m below reads "124m" with the arrow at the bottom', () => {
  const g = game();
  twoPlayers(g);
  g.frame();
  assert.deepEqual(J(g.run('IND')), [{ txt: '124m', up: false }, { txt: '124m', up: true }]);
  const log = J(g.run('OXC[0].log'));
  const moves = log.filter((e) => e[0] === 'moveTo');
  const H = g.run('H');
  assert.ok(moves.some((m) => m[2] === H - 5), 'down arrow tip at H - 5');
  const log1 = J(g.run('OXC[1].log'));
  assert.ok(log1.filter((e) => e[0] === 'moveTo').some((m) => m[2] === 4), 'up arrow tip at row 4');
  const ind = ['ind1', 'ind2'].map((id) => g.doc.getElementById(id));
  assert.deepEqual(ind.map((e) => [e.hidden, e.textContent, e.className]), [[false, '124m', 'win ind'], [false, '124m', 'win ind']]);
  assert.deepEqual([ind[0].style.bottom, ind[0].style.left, ind[0].style.top], ['56px', '25%', 'auto']);
  assert.deepEqual([ind[1].style.bottom, ind[1].style.left], ['auto', 'calc(75% + 40px)']);
  // Close together: no indicator, a marker triangle over the other player instead.
  g.run('PL[1].y = 6000 + 20; PL[1].x = PL[0].x + 10; OXC[0].log.length = 0');
  g.frame();
  assert.deepEqual(J(g.run('IND')), [null, null]);
  assert.equal(ind[0].hidden, true);
  const tri = J(g.run('OXC[0].log')).filter((e) => e[0] === 'moveTo');
  const [tx, ty] = [g.run('Math.round(PL[1].x) - (Math.round(PL[0].x) - Math.round(W / 2))'), g.run('20 + Math.round(H * VF) - 25')];
  assert.ok(tri.some((m) => m[1] === tx && m[2] === ty + 2), 'triangle at ' + [tx, ty + 2] + ' in ' + JSON.stringify(tri));
});

test('INDC is read on the first two-player frame and again every 21 frames', () => {
  const g = game();
  twoPlayers(g);
  g.run('indEl(1).style.backgroundColor = "rgb(1, 2, 3)"');
  g.frame();
  assert.deepEqual(J(g.run('INDC')), { fill: 'rgb(1, 2, 3)', stroke: '#333' });
  g.run('indEl(1).style.backgroundColor = "rgb(9, 9, 9)"');
  for (let i = 1; i < 21; i++) {
    g.frame();
    assert.equal(g.run('INDC.fill'), 'rgb(1, 2, 3)', 'frame ' + i);
  }
  g.frame();
  assert.equal(g.run('INDC.fill'), 'rgb(9, 9, 9)');
});

test('other skiers fade out before the beach: half opacity at 99,945 m', () => {
  const g = game();
  const alphaAt = (m) => {
    const got = fills(g, `s.y = ${m} * M; npcDraw({ x: 0, y: 0, a: 0, c: 2 }, 50, 50)`);
    return [...new Set(got.map((f) => f[5]))];
  };
  assert.deepEqual(alphaAt(99000), [1]);
  assert.deepEqual(alphaAt(99900), [1]);
  assert.deepEqual(alphaAt(99945).map((a) => Math.round(a * 1000) / 1000), [0.5]);
  assert.deepEqual(alphaAt(99990), []);
  assert.equal(g.run('cur.globalAlpha'), 1);
});

test('a throwing painter leaves the palette cleared and the main context current', () => {
  for (const players of [1, 2]) {
    const g = game();
    if (players === 2) twoPlayers(g);
    g.run('CHAR = "husky"; var REAL = drawGrain; drawGrain = () => { throw new Error("boom"); }');
    assert.throws(() => g.run('draw()'), /boom/);
    assert.deepEqual([g.run('CAT'), g.run('cur === mctx'), g.run('ctx === mctx')], [false, true, true], players + ' players');
    // The frame loop logs it once and carries on.
    g.frame();
    g.frame();
    assert.equal(g.logs.filter((l) => l[0] === 'error').length, 1);
    g.run('drawGrain = REAL');
  }
});

test('a tree at the player\'s y is painted before him; one unit lower, after him', () => {
  const g = game();
  g.run('s.mode = "play"; s.x = 0; s.y = 5000; s.pobs = []; W = 400; H = 260;'
    + ' var ORDER = []; drawObs = (o) => ORDER.push("t" + (o.y - s.y)); skier = () => ORDER.push("p"); obs = () => null');
  g.run('s.pobs = [{ t: 0, x: 5, y: 5000, k: "a" }, { t: 0, x: -5, y: 5001, k: "b" }]');
  g.run('drawOne()');
  assert.deepEqual(J(g.run('ORDER')), ['t0', 'p', 't1']);
  // Cut path trees and the beach's boats that obOk refuses are not drawn.
  g.run('ORDER = []; s.cut = { a: 1 }; drawOne()');
  assert.deepEqual(J(g.run('ORDER')), ['p', 't1']);
  g.run('ORDER = []; s.cut = {}; s.y = BCH0 + 20; s.pobs = [{ t: 4, x: 0, y: BCH0 + 25, k: "r" }]; drawOne()');
  assert.deepEqual(J(g.run('ORDER')), ['p']);
});

test('what is worn reaches the drawing: the gear code\'s colours for the id in each slot', () => {
  const g = game();
  // The gear code gives colours only; the slot's id says which item they belong to.
  g.run('SCARF = "redbelt"; HATX = "kippah"; globalThis.scarfCol = () => ["#c8281f", "#f07a6a"];'
    + ' globalThis.hxCol = () => ["#1b3f9c", "#f2f2f4"]; globalThis.hatOn = () => "none"; globalThis.skiCol = () => "#2fa84f"');
  assert.deepEqual(J(g.run('heroGear()')), {
    ski: '#2fa84f', scarf: { id: 'redbelt', c0: '#c8281f', c1: '#f07a6a' },
    head: { id: 'kippah', c0: '#1b3f9c', c1: '#f2f2f4' }, hat: 'none', beer: false,
  });
  const got = fills(g, 'const k = heroGear(); ombelStand(50, 60, 0, 1, k.scarf, k.ski, 0, k.hat)');
  const at = (x, y) => got.filter((f) => f[1] <= x && x < f[1] + f[3] && f[2] <= y && y < f[2] + f[4]).map((f) => f[0]).pop();
  // The belt at the waist with its buckle, the kippah on the head, green skis.
  assert.deepEqual([at(47, 54), at(49, 54), at(50, 45), at(48, 64)], ['#c8281f', '#f07a6a', '#6f9bf0', '#2fa84f']);
  g.run('globalThis.scarfCol = () => null');
  assert.equal(g.run('heroGear().scarf'), null);
});

test('the Beer Can hangs at the side and is held sideways at the mouth once raised halfway', () => {
  const g = game();
  g.run('WP = "beer"; SCARF = "none"; HATX = "none"');
  const pose = (up) => {
    const got = fills(g, `beerUp = ${up}; ombelStand(50, 60, 0, 1, null, null, 0, "none")`);
    const at = (x, y) => got.filter((f) => f[1] <= x && x < f[1] + f[3] && f[2] <= y && y < f[2] + f[4]).map((f) => f[0]).pop();
    // The side can's red band at (45, 52); the drinking can's red and its silver top at (46, 49) and (48, 49).
    return [at(45, 52), at(46, 49), at(48, 49)];
  };
  const side = pose(0);
  assert.equal(side[0], '#c8281f');
  assert.notEqual(side[2], '#e8e8ee');
  assert.deepEqual(pose(0.49), side, 'still at the side just short of halfway');
  const drink = pose(0.5);
  assert.deepEqual(drink.slice(1), ['#c8281f', '#e8e8ee']);
  assert.notEqual(drink[0], '#c8281f', 'no can left at the side');
  assert.deepEqual(pose(1), drink);
});

test('the lift: every chair in view is drawn, empty ones too; riders only where the seed seats one', () => {
  const g = game();
  g.run('s.mode = "play"; s.anim = 12.5; s.x = liftX(2000); s.y = 2000; W = 400; H = 260;'
    + ' var T_CHAIRS = []; var T_RIDERS = []; blit = (e, x, y) => T_CHAIRS.push([x, y]); riderDraw = (r, x, y) => T_RIDERS.push([x, y])');
  const camX = g.run('Math.round(s.x) - 200');
  const camY = g.run('Math.round(s.y) - 78');
  g.run(`drawLiftCables(${camX}, ${camY})`);
  const want = J(g.run(`(() => { const out = []; for (let i = 0; i < chairCount(); i++) { const c = chairAt(i, s.anim);`
    + ` const x = Math.round(c.x) - ${camX}; const y = Math.round(c.y - 6) - ${camY};`
    + ` if (x >= -14 && x <= W + 14 && y >= -26 && y <= H + 26) out.push([x, y, riderOn(c.seed)]); } return out; })()`));
  assert.ok(want.length >= 4 && want.some((c) => !c[2]), 'chairs in view: ' + want.length);
  assert.deepEqual(J(g.run('T_CHAIRS')), want.map((c) => [c[0], c[1]]));
  assert.deepEqual(J(g.run('T_RIDERS')), want.filter((c) => c[2]).map((c) => [c[0], c[1]]));
  // Riding up, his own chair is left out.
  const own = g.run(`(() => { for (let i = 0; i < chairCount(); i++) { const c = chairAt(i, s.anim);`
    + ` if (c.up && Math.abs(c.y - s.y) < 100) return i; } return -1; })()`);
  assert.ok(own >= 0);
  g.run(`T_CHAIRS = []; s.lift = { i: ${own} }; drawLiftCables(${camX}, ${camY})`);
  assert.equal(J(g.run('T_CHAIRS')).length, want.length - 1);
});

test('split view: canvas 1 lands at FWD - W units, both unscaled; an odd FWD overlaps the views by one column', () => {
  const g = game();
  Object.defineProperty(g.win, 'innerWidth', { configurable: true, value: 1203 });
  twoPlayers(g);
  assert.deepEqual(J(g.run('[FWD, W, U]')), [401, 201, 3]);
  const log = g.doc.getElementById('c').getContext('2d').log;
  log.length = 0;
  g.frame();
  const stamps = log.filter((e) => e[0] === 'drawImage');
  assert.deepEqual(stamps.slice(-2), [['drawImage', 0, 0], ['drawImage', 200 * 3, 0]]);
});

test('two players: each view draws the other player\'s flames with his record', () => {
  const g = game();
  twoPlayers(g);
  // Player 2 twenty units beside player 1, both breathing fire.
  g.run('PL[1].y = PL[0].y; PL[1].x = PL[0].x + 20; PL[0].fl = [{ x: PL[0].x, y: PL[0].y + 4 }]; PL[1].fl = [{ x: PL[1].x, y: PL[1].y + 4 }]');
  g.run('var T_FL = []; drawFlames = () => T_FL.push([OXC.indexOf(cur), PL.indexOf(s)])');
  g.run('draw()');
  const calls = J(g.run('T_FL'));
  // Own flames with the effects, the partner's with his figure: in both views.
  for (const view of [0, 1]) {
    assert.deepEqual(calls.filter((c) => c[0] === view).map((c) => c[1]).sort(), [0, 1], 'view ' + view);
  }
});
