'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const J = (v) => JSON.parse(JSON.stringify(v));

// Canvas contexts that record every fill with its colour and every stamp.
function recording(win) {
  const proto = win.HTMLCanvasElement.prototype;
  proto.getContext = function getContext() {
    if (this.__ctx) return this.__ctx;
    const log = [];
    const c = {
      canvas: this, log, fillStyle: '#000', imageSmoothingEnabled: true,
      fillRect(x, y, w, h) { log.push(['fillRect', this.fillStyle, x, y, w, h]); },
      clearRect() {},
      setTransform(...a) { log.push(['setTransform', ...a]); },
      drawImage(img, ...a) { log.push(['drawImage', img.__id || img.width + 'x' + img.height, this.imageSmoothingEnabled, ...a]); },
      save() {}, restore() {}, getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
      putImageData(img, x, y) { log.push(['putImageData', img.width + 'x' + img.height, x, y]); this.put = Array.from(img.data); },
    };
    this.__ctx = c;
    return c;
  };
}

function game(opts = {}) {
  return loadGame(Object.assign({ store: { 'dozizoza-name': 'Kim' }, before: recording }, opts));
}

function resizeTo(g, w, h, dpr, players = 1) {
  Object.defineProperty(g.win, 'innerWidth', { configurable: true, value: w });
  Object.defineProperty(g.win, 'innerHeight', { configurable: true, value: h });
  Object.defineProperty(g.win, 'devicePixelRatio', { configurable: true, value: dpr });
  g.run(`NP = ${players}; resize()`);
  const c = g.doc.getElementById('c');
  const root = g.doc.documentElement.style;
  return {
    m: g.run('[PIX, DPR, U, FWD, W, H]'),
    canvas: [c.width, c.height, c.style.width, c.style.height],
    css: ['--uis', '--uig', '--cbw'].map((k) => root.getPropertyValue(k)),
  };
}

test('resize: view metrics for window sizes and device pixel ratios', () => {
  const g = game();
  const table = [
    // width, height, ratio -> PIX, DPR, U, FWD, W, H; canvas; --uis, --uig, --cbw
    [1200, 780, 1, [3, 1, 3, 400, 400, 260], [1200, 780, '1200px', '780px'], ['1.000', '0.853', '15.248px']],
    [1200, 780, 2, [3, 2, 6, 400, 400, 260], [2400, 1560, '1200px', '780px'], ['1.000', '0.853', '15.248px']],
    [800, 459, 1, [2, 1, 2, 400, 400, 230], [800, 460, '800px', '460px'], ['0.637', '0.502', '25.912px']],
    [1001, 1000, 1.4, [4, 1, 4, 251, 251, 250], [1004, 1000, '1004px', '1000px'], ['1.000', '1.000', '13.000px']],
    [1366, 768, 2.6, [3, 2, 6, 456, 456, 256], [2736, 1536, '1368px', '768px'], ['1.000', '0.839', '15.486px']],
    [1920, 1080, 3, [5, 2, 10, 384, 384, 216], [3840, 2160, '1920px', '1080px'], ['1.000', '1.000', '13.000px']],
    [300, 200, 1, [2, 1, 2, 150, 150, 100], [300, 200, '300px', '200px'], ['0.500', '0.300', '43.333px']],
  ];
  for (const [w, h, dpr, m, canvas, css] of table) {
    assert.deepEqual(resizeTo(g, w, h, dpr), { m, canvas, css }, `${w}x${h} at ${dpr}`);
    const ctx = g.doc.getElementById('c').getContext('2d');
    assert.deepEqual(ctx.log.at(-1), ['setTransform', m[2], 0, 0, m[2], 0, 0]);
    assert.equal(ctx.imageSmoothingEnabled, false);
  }
});

test('resize with two players: each view is half the width rounded up; the off-screen views follow', () => {
  const g = game();
  const r = resizeTo(g, 1203, 780, 1, 2);
  // 1203 / 3 = 401 units: two views of 201 overlap by one column.
  assert.deepEqual(r.m, [3, 1, 3, 401, 201, 260]);
  assert.equal(g.run('OC.length'), 2);
  assert.deepEqual(J(g.run('OC.map((o) => [o.width, o.height])')), [[603, 780], [603, 780]]);
  // 600 / 230 rounds to PIX 3, U 6; 334 units wide, views of 167.
  assert.deepEqual(resizeTo(g, 1000, 600, 2, 2).m, [3, 2, 6, 334, 167, 200]);
  assert.deepEqual(J(g.run('OC.map((o) => [o.width, o.height])')), [[1002, 1200], [1002, 1200]]);
  assert.deepEqual(J(g.run('OXC[1].log.at(-1)')), ['setTransform', 6, 0, 0, 6, 0, 0]);
});

test('R: the character palette remaps the three fur colours by exact string only', () => {
  const g = game();
  g.run('var REC = []; cur = { set fillStyle(v) { this.f = v; }, fillRect(x, y, w, h) { REC.push([this.f, x, y, w, h]); } }');
  const fur = ['#7a4e2d', '#c9a37a', '#6a4326'];
  const table = [
    [false, fur],
    [true, ['#2d323c', '#f2f2f4', '#3b414d']],
    [2, ['#d9742a', '#f4ead8', '#d9742a']],
    [3, ['#8a8f98', '#d9dde3', '#8a8f98']],
  ];
  for (const [cat, want] of table) {
    g.run(`CAT = ${cat}; REC = []`);
    for (const c of fur.concat(['#7A4E2D', '#123456', 'rgba(0,0,0,.5)'])) g.run(`R(1, 2, 3, 4, ${JSON.stringify(c)})`);
    assert.deepEqual(J(g.run('REC')).map((r) => r[0]), want.concat(['#7A4E2D', '#123456', 'rgba(0,0,0,.5)']), 'CAT ' + cat);
  }
  assert.deepEqual(J(g.run('REC[0]')), ['#8a8f98', 1, 2, 3, 4]);
  assert.deepEqual(['husky', 'fox', 'rabbit', 'ombel', 'dog'].map((c) => g.run(`catOf("${c}")`)), [true, 2, 3, false, false]);
  g.run('CAT = false');
});

test('L: one-unit plots from end to end; the stripe alternates every two pixels', () => {
  const g = game();
  g.run('var REC = []; cur = { set fillStyle(v) { this.f = v; }, fillRect(x, y, w, h) { REC.push([this.f, x, y, w, h]); } }');
  const line = (a) => { g.run('REC = []; L(' + a + ')'); return J(g.run('REC')); };
  // n is at least 1, so both ends plot the same single pixel.
  assert.deepEqual(line('0, 0, 0, 0, "#111111"'), [['#111111', 0, 0, 1, 1], ['#111111', 0, 0, 1, 1]]);
  assert.deepEqual(line('0, 0, 5, 0, "stripe"').map((r) => r[0]),
    ['#2f6fe0', '#2f6fe0', '#2fa84f', '#2fa84f', '#2f6fe0', '#2f6fe0']);
  assert.deepEqual(line('0, 0, 4, 2, "#222222"').map((r) => [r[1], r[2]]), [[0, 0], [1, 1], [2, 1], [3, 2], [4, 2]]);
  assert.deepEqual(line('3, 3, 0, 0, "#333333"').map((r) => [r[1], r[2]]), [[3, 3], [2, 2], [1, 1], [0, 0]]);
});

test('mixc, tones and hsl2hex against values worked by hand; the theme colours', () => {
  const g = game();
  const table = [
    // #f4f8ff and #cfe0f5 at .2: 244*.8+207*.2 = 236.6, 248*.8+224*.2 = 243.2, 255*.8+245*.2 = 253
    ['mixc("#f4f8ff", "#cfe0f5", 0.2)', '#edf3fd'],
    ['mixc("#000000", "#FFFFFF", 0.5)', '#808080'],
    ['mixc("#102030", "#102030", 0.7)', '#102030'],
    ['mixc("#ff0000", "#0000ff", 0)', '#ff0000'],
    ['mixc("#ff0000", "#0000ff", 1)', '#0000ff'],
    // 100 * .2 = 20, * .55 = 55, 100, 100 + 155 * .3 = 146.5, 100 + 155 * .6 = 193
    ['tones("#646464").join()', '#141414,#373737,#646464,#939393,#c1c1c1'],
    ['tones("#ff8000").join()', '#331a00,#8c4600,#ff8000,#ffa64d,#ffcc99'],
    ['hsl2hex(0, 1, 0.5)', '#ff0000'],
    ['hsl2hex(120, 1, 0.25)', '#008000'],
    ['hsl2hex(240, 0.5, 0.5)', '#4040bf'],
    ['hsl2hex(360, 1, 0.5)', '#ff0000'],
    ['hsl2hex(30, 0, 0.6)', '#999999'],
  ];
  for (const [code, want] of table) assert.equal(g.run(code), want, code);

  const C = J(g.run('C'));
  assert.deepEqual(C, {
    // e.g. edgeG: 244 * .72 + 143 * .28 = 215.72, 248 * .72 + 201 * .28 = 234.84, 255 * .72 + 160 * .28 = 228.4
    snow: '#f4f8ff', trail: '#b9cbe6', band: '#edf3fd', dash: '#e9f1fc', edgeG: '#d8ebe4', edgeB: '#d8e4f8',
    edgeK: '#b1b8c4', g1: '#e3eaf5', g2: '#d9e1ee', g3: '#adb6c6',
  });
  g.doc.documentElement.style.setProperty('--snow', ' #dbe6f6 ');
  g.run('readTheme()');
  assert.equal(g.run('C.snow'), '#dbe6f6');
  assert.equal(g.run('C.band'), g.run('mixc("#dbe6f6", "#cfe0f5", 0.2)'));
});

test('gritCol: alpha colours and short forms stay; spot values at U = 2', () => {
  const g = game();
  for (const c of ['rgba(0,0,0,.2)', '#fff', '#ffffffff', 'red', '#zzzzzz']) assert.equal(g.run(`gritCol(${JSON.stringify(c)}, 1, 2, 3)`), c);
  // Spots of each case, found with the world hash.
  const find = (test) => g.run(`(() => { for (let y = 0; y < 400; y++) for (let x = 0; x < 400; x++) {
    const h1 = hash(x, y, 500), h2 = hash(x, y + 7919, 503); if (${test}) return [x, y]; } })()`);
  const cases = [
    // #ffffff: L 255; no fleck: 255 * .97 = 247.35
    ['h1 >= .17 && h1 <= .985 && h2 >= .2', '#ffffff', '#f7f7f7'],
    // grey fleck on white: (.5 * 255 + 102, + 106, + 112) * .97 = 222.6, 226.5, 232.3
    ['h1 >= .17 && h1 <= .985 && h2 < .2', '#ffffff', '#dfe2e8'],
    // #808080: L 128; dark 128 * .78 = 99.84; light 128 * 1.1 = 140.8; plain 124.16
    ['h1 < .12', '#808080', '#646464'],
    ['h1 >= .12 && h1 < .17', '#808080', '#8d8d8d'],
    ['h1 >= .17 && h1 <= .985', '#808080', '#7c7c7c'],
    // dark fleck: (.4 * 128 + 24, + 26.4, + 31) * .97 = 72.94, 75.27, 79.73
    ['h1 > .985', '#808080', '#494b50'],
    // #ff0000: L 76.5; r = .9 * 255 + 7.65 = 237.15, g = b = 7.65; * .97
    ['h1 >= .17 && h1 <= .985', '#ff0000', '#e60707'],
  ];
  for (const [cond, col, want] of cases) {
    const [x, y] = find(cond);
    assert.equal(g.run(`gritCol("${col}", ${x}, ${y}, 500)`), want, cond + ' ' + col);
  }

  // At U = 2 each sprite pixel is one canvas pixel in its grit colour.
  Object.defineProperty(g.win, 'innerWidth', { configurable: true, value: 460 });
  Object.defineProperty(g.win, 'innerHeight', { configurable: true, value: 459 });
  g.run('resize()');
  assert.equal(g.run('U'), 2);
  const seedOf = (key) => [...key].reduce((a, ch) => a + ch.charCodeAt(0), 0);
  const hex = (d, i) => '#' + [0, 1, 2].map((k) => d[i + k].toString(16).padStart(2, '0')).join('');
  g.run('var E = getSprite("spot", 6, 4, 3, 4, (px) => { px(0, 0, 6, 4, "#808080"); px(1.4, 0.6, 2.2, 1, "#ffffff"); })');
  const seed = seedOf('spot');
  const spot = J(g.run('E.c.getContext("2d").log'));
  assert.deepEqual(spot, [['putImageData', '8x6', 0, 0]], 'opaque pixels: one put, no fills');
  const d = g.run('E.c.getContext("2d").put');
  // px(1.4, .6, 2.2, 1): x from round(1.4) to round(3.6), y from round(.6) to round(1.6): x 1 to 3, row 1.
  const white = (x, y) => y === 1 && x >= 1 && x <= 3;
  for (let y = 0; y < 6; y++) {
    for (let x = 0; x < 8; x++) {
      const i = (y * 8 + x) * 4;
      if (x >= 6 || y >= 4) {
        assert.equal(d[i + 3], 0, `(${x}, ${y}) is left clear`);
        continue;
      }
      assert.equal(d[i + 3], 255);
      assert.equal(hex(d, i), g.run(`gritCol("${white(x, y) ? '#ffffff' : '#808080'}", ${x}, ${y}, ${seed})`), `(${x}, ${y})`);
    }
  }
  assert.deepEqual(J(g.run('[E.c.width, E.c.height, E.U, E.ox, E.oy]')), [8, 6, 2, 3, 4]);

  // A colour with alpha blends over what is painted: the pixels so far are
  // put first, then it and every later pixel are filled in order.
  g.run('var A = getSprite("glass", 3, 1, 0, 1, (px) => { px(0, 0, 3, 1, "#808080"); px(1, 0, 1, 1, "rgba(0,0,0,.5)"); px(2, 0, 1, 1, "#ffffff"); })');
  const glass = J(g.run('A.c.getContext("2d").log'));
  const gs = seedOf('glass');
  assert.deepEqual(glass, [
    ['putImageData', '5x3', 0, 0],
    ['fillRect', 'rgba(0,0,0,.5)', 1, 0, 1, 1],
    ['fillRect', g.run(`gritCol("#ffffff", 2, 0, ${gs})`), 2, 0, 1, 1],
  ]);
  const a = g.run('A.c.getContext("2d").put');
  assert.deepEqual([0, 1, 2].map((x) => hex(a, x * 4)), [0, 1, 2].map((x) => g.run(`gritCol("#808080", ${x}, 0, ${gs})`)));
});

test('a change of U repaints sprites lazily and never stamps a stale one', () => {
  const g = game();
  g.run('var PAINTS = 0; var paint = (px) => { PAINTS++; px(0, 0, 5, 7, "#445566"); }');
  g.run('var E = getSprite("tree", 5, 7, 2, 7, paint)');
  assert.deepEqual(J(g.run('[PAINTS, U, E.U, E.c.width, E.c.height, E.ox, E.oy]')), [1, 3, 3, 10, 13, 3, 11]);
  g.run('getSprite("tree", 5, 7, 2, 7, paint)');
  assert.equal(g.run('PAINTS'), 1, 'same scale: from the cache');
  assert.equal(g.run('getSprite("tree", 5, 7, 2, 7, paint) === E'), true);

  Object.defineProperty(g.win, 'innerWidth', { configurable: true, value: 1000 });
  Object.defineProperty(g.win, 'innerHeight', { configurable: true, value: 1000 });
  g.run('resize()');
  assert.equal(g.run('U'), 4);
  assert.equal(g.run('PAINTS'), 1, 'a resize alone paints nothing');
  // An entry kept from before the resize is repainted before it is stamped.
  g.run('var MAIN = document.getElementById("c").getContext("2d"); MAIN.log.length = 0; blit(E, 10, 20)');
  assert.equal(g.run('PAINTS'), 2);
  assert.deepEqual(J(g.run('[E.U, E.c.width, E.c.height, E.ox, E.oy]')), [4, 12, 16, 4, 14]);
  assert.deepEqual(J(g.run('MAIN.log')), [
    ['setTransform', 1, 0, 0, 1, 0, 0],
    ['drawImage', '12x16', false, 36, 66],
    ['setTransform', 4, 0, 0, 4, 0, 0],
  ]);
  g.run('getSprite("tree", 5, 7, 2, 7, paint)');
  assert.equal(g.run('PAINTS'), 2);
});

test('blitF mirrors about the anchor; blitSway bends the top and keeps the foot', () => {
  const g = game();
  g.run('var E = getSprite("fir", 4, 8, 2, 8, (px) => px(0, 0, 4, 8, "#0a3320")); var MAIN = document.getElementById("c").getContext("2d")');
  // U = 3: canvas 8 by 14, anchor (3, 12).
  g.run('MAIN.log.length = 0; blitF(E, 10.2, 5)');
  assert.deepEqual(J(g.run('MAIN.log')), [
    ['setTransform', -1, 0, 0, 1, 31, 0],
    ['drawImage', '8x14', false, -3, 3],
    ['setTransform', 3, 0, 0, 3, 0, 0],
  ]);

  g.run('SWAY = false; MAIN.log.length = 0; blitSway(E, 10, 5, 0.3)');
  assert.deepEqual(J(g.run('MAIN.log'))[1], ['drawImage', '8x14', false, 27, 3]);

  g.run('SWAY = true; s.anim = 2; MAIN.log.length = 0; blitSway(E, 10, 5, 0.3)');
  const log = J(g.run('MAIN.log'));
  const strips = log.filter((l) => l[0] === 'drawImage');
  assert.equal(strips.length, 7, 'strips of two rows over 14 rows');
  const w = 0.55 * Math.sin(1.3 * 2 + 0.3) + 0.2 * Math.sin(2.7 * 2 + 1.7 * 0.3) + 0.4;
  strips.forEach((l, i) => {
    const r = 2 * i;
    const f = Math.max(0, (12 - r - 1) / 12);
    // drawImage(canvas, sx, sy, sw, sh, dx, dy, dw, dh), smoothing on
    assert.deepEqual([l[2], l[3], l[4], l[5], l[6], l[8], l[9], l[10]], [true, 0, r, 8, 2, 3 + r, 8, 2]);
    assert.ok(Math.abs(l[7] - (27 + w * 1.7 * f * f * 3)) < 1e-9, 'strip ' + i);
  });
  assert.equal(strips[6][7], 27, 'rows at and below the anchor stay');
  assert.ok(strips[0][7] > strips[3][7]);
  assert.deepEqual(log.at(-1), ['setTransform', 3, 0, 0, 3, 0, 0]);
  assert.equal(g.run('MAIN.imageSmoothingEnabled'), false);
});
