'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// key, w, h, ax, ay: the sprite table of the world objects.
const TABLE = [
  ...[0, 1, 2, 3].flatMap((v) => [['tree' + v, 40, 84, 20, 74], ['tree' + v + 'x', 40, 84, 20, 74]]),
  ['dead120', 44, 60, 22, 52], ['dead121', 44, 60, 22, 52], ['dead12stump', 44, 30, 22, 22],
  ['rock0', 40, 28, 20, 22], ['rock1', 40, 28, 20, 22], ['rock3', 48, 28, 24, 22],
  ['mogul0', 36, 16, 18, 10], ['mogul1', 36, 16, 18, 10], ['ramp3', 56, 34, 28, 28],
  ...[0, 5, 15].flatMap((v) => [['boat' + v, 60, 68, 30, 56], ['boatB' + v, 60, 68, 30, 56], ['boatT2' + v, 100, 76, 50, 58]]),
  ['cabin10', 209, 173, 104, 155], ['picnic2', 60, 40, 30, 34], ['cakebd13', 22, 16, 11, 16],
  ['cakef80', 4, 8, 1, 6], ['cakef81', 4, 8, 1, 6], ['lanepole#9fd0ad', 16, 28, 5, 24],
  ['trailsign0', 36, 60, 18, 52], ['trailsign1', 36, 60, 18, 52], ['trailsign2', 36, 60, 18, 52],
  ['trailsignB', 36, 60, 18, 52], ['liftTower', 24, 66, 12, 60], ['liftStation5', 109, 108, 54, 96],
  ['liftChair', 26, 56, 13, 48], ['sawBox', 36, 34, 18, 28], ['ivBox', 36, 34, 18, 28],
  ['pepperBox', 36, 34, 18, 28], ['grenBox', 36, 34, 18, 28],
  ['flagpole2', 44, 76, 10, 68], ['flagcloth_france', 28, 19, 0, 0],
];

// Asks every painter once, as the scene would.
function paintAll() {
  mctx.setTransform(U, 0, 0, U, 0, 0);
  for (let v = 0; v < 4; v++) {
    tree(50, 50, v, false);
    tree(50, 50, v, true);
    dead(50, 50, v);
  }
  for (let v = 0; v < 3; v++) rock(50, 50, v);
  mogul(50, 50, 0);
  mogul(50, 50, 1);
  ramp(50, 50);
  for (const v of [0, 5, 15]) {
    boat(50, 50, v, false);
    boat2(50, 50, v, true);
    tanker(50, 50, v, false);
  }
  cabin(100, 100);
  drawPicnic(50, 50);
  s.anim = 0;
  drawCake(50, 50);
  s.anim = 0.125;
  drawCake(50, 50);
  pole(50, 50, '#9fd0ad');
  for (let k = 0; k < 3; k++) trailSign(50, 50, k);
  trailSign(50, 50, 0, { age: 8 });
  blit(liftSprite(false), 50, 50);
  blit(liftSprite(true), 50, 50);
  blit(chairSprite(), 50, 50);
  drawSawBox(50, 50);
  drawIvBox(50, 50);
  drawPepper(50, 50);
  drawGrenBox(50, 50);
  FLAG = 'france';
  drawFlag(50, 50);
}

async function gamePage(browser, server, viewport) {
  const context = await browser.newContext({ viewport });
  const p = await context.newPage();
  p.on('pageerror', (e) => { p.errors = (p.errors || []).concat(String(e)); });
  await p.goto(server.url + '/game.html');
  await p.waitForFunction(() => typeof drawObs === 'function' && typeof U === 'number');
  await p.evaluate(`(${paintAll})()`);
  return p;
}

function entries(p, table) {
  return p.evaluate((t) => t.map(([k]) => {
    const e = SPR.get(k);
    return e ? [k, e.U, e.c.width, e.c.height, e.ox, e.oy] : [k, 'missing'];
  }), table);
}

function want(table, U) {
  return table.map(([k, w, h, ax, ay]) => [k, U, Math.ceil((w * U) / 2) + 2, Math.ceil((h * U) / 2) + 2,
    Math.round((ax * U) / 2), Math.round((ay * U) / 2)]);
}

// Colours of sprite pixels (U = 2: one canvas pixel each) against the grit
// of the colour the recipe puts there; null means nothing painted.
function checkPixels(key, cases) {
  const e = SPR.get(key);
  const d = e.c.getContext('2d').getImageData(0, 0, e.c.width, e.c.height).data;
  const seed = [...key].reduce((a, ch) => a + ch.charCodeAt(0), 0);
  const bad = [];
  for (const [x, y, col] of cases) {
    const i = (y * e.c.width + x) * 4;
    const hex = '#' + [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
    const ok = col === null ? d[i + 3] === 0 : d[i + 3] === 255 && hex === gritCol(col, x, y, seed);
    if (!ok) bad.push([key, x, y, col, d[i + 3] ? hex : 'empty']);
  }
  return bad;
}

test('world object sprites in Chromium', async (t) => {
  const { server, browser } = await session(t);

  await t.test('every key has its size and anchor at U 2 and 3; a resize repaints at the new scale', async () => {
    const p = await gamePage(browser, server, { width: 459, height: 600 });
    assert.equal(await p.evaluate(() => U), 2);
    assert.deepEqual(await entries(p, TABLE), want(TABLE, 2));
    await p.setViewportSize({ width: 1200, height: 780 });
    await p.waitForFunction(() => U === 3);
    await p.evaluate(`(${paintAll})()`);
    assert.deepEqual(await entries(p, TABLE), want(TABLE, 3));
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('tree, rock, ramp and cake pixels where their recipes put them (U 2)', async () => {
    const p = await gamePage(browser, server, { width: 459, height: 600 });
    const bad = await p.evaluate(`(${checkPixels}, [
      // tree: shadow rows 22, 17, 12, 7 wide from 3 right of centre; the trunk's outline and fleck; snow on the top tier
      ['tree0', [[12, 74, '#c3d3ea'], [33, 74, '#c3d3ea'], [11, 74, null], [34, 74, null],
        [15, 75, '#c3d3ea'], [31, 75, '#c3d3ea'], [14, 75, null], [32, 75, null],
        [17, 76, '#d3dff0'], [28, 76, '#d3dff0'], [20, 77, '#d3dff0'], [26, 77, '#d3dff0'], [27, 77, null],
        [18, 63, '#4a2c14'], [19, 63, '#8a5b2f'], [20, 63, '#6b4423'], [21, 63, '#4a2c14'], [22, 63, null],
        [17, 72, '#4a2c14'], [22, 72, '#4a2c14'], [16, 72, null],
        [20, 8, '#ffffff'], [20, 10, '#ffffff'], [19, 9, '#ffffff'], [21, 9, '#cfe0f5'], [22, 9, '#0a3320'],
        [20, 6, '#0a3320'], [20, 5, null]]],
      // rock 0: the big rock's row ends, the small rock's, the shadow rows beyond them
      ['rock0', [[7, 14, '#232a38'], [31, 14, '#232a38'], [6, 14, null], [32, 14, null],
        [16, 5, '#232a38'], [21, 5, '#232a38'], [31, 19, '#232a38'], [39, 19, '#232a38'],
        [4, 22, '#b3c5e0'], [3, 22, null], [8, 23, '#c9d8ee'], [31, 23, '#c9d8ee'], [7, 23, null], [32, 23, null],
        [12, 24, '#c9d8ee'], [27, 24, '#c9d8ee'], [11, 24, null]]],
      // ramp: shadow rows 52, 44, 36, 28 wide under the front face
      ['ramp3', [[2, 28, '#aebfdc'], [53, 28, '#aebfdc'], [1, 28, null], [54, 28, null],
        [6, 29, '#aebfdc'], [49, 29, '#aebfdc'], [5, 29, null], [50, 29, null],
        [10, 30, '#c5d3ea'], [45, 30, '#c5d3ea'], [9, 30, null], [14, 31, '#c5d3ea'], [41, 31, '#c5d3ea'], [42, 31, null],
        [4, 27, '#1b2744'], [52, 27, '#1b2744'], [28, 4, '#1b2744']]],
      // cake: 2 by 2 cells; outline cells take an inner neighbour's colour
      ['cakebd13', [[10, 0, '#ff9ab8'], [11, 1, '#ff9ab8'], [9, 0, null], [12, 4, '#c8884a'], [8, 6, '#6a3a1c'],
        [4, 2, '#2a1808'], [5, 2, '#2a1808'], [4, 3, '#2a1808'], [5, 3, '#fff4e0'],
        [2, 14, '#2a1808'], [3, 14, '#dfe3ea'], [3, 15, '#2a1808'], [0, 12, '#2a1808'], [1, 13, '#2a1808']]],
    ].flatMap(([k, cases]) => (${checkPixels})(k, cases)))`);
    assert.deepEqual(bad, []);
    await p.context().close();
  });

  await t.test('flag icons band by band, and a cloth with its outline', async () => {
    const p = await gamePage(browser, server, { width: 459, height: 600 });
    const got = await p.evaluate(() => {
      const read = (id) => {
        const d = flagIcon(id).getContext('2d').getImageData(0, 0, 18, 12).data;
        const rows = [];
        for (let y = 0; y < 12; y++) {
          const row = [];
          for (let x = 0; x < 18; x++) {
            const i = (y * 18 + x) * 4;
            row.push('#' + [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join(''));
          }
          rows.push(row);
        }
        return rows;
      };
      const out = {};
      for (const id of ['france', 'germany', 'poland', 'sweden', 'norway', 'switzerland', 'usa', 'japan', 'australia', 'uk', 'none']) {
        out[id] = read(id);
      }
      const e = SPR.get('flagcloth_france');
      const d = e.c.getContext('2d').getImageData(0, 0, e.c.width, e.c.height).data;
      const seed = [...'flagcloth_france'].reduce((a, ch) => a + ch.charCodeAt(0), 0);
      const at = (x, y) => {
        const i = (y * e.c.width + x) * 4;
        return '#' + [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
      };
      const bad = [];
      const want = (x, y, col) => { if (at(x, y) !== gritCol(col, x, y, seed)) bad.push([x, y, col, at(x, y)]); };
      for (let x = 0; x < 28; x++) { want(x, 0, '#2a1808'); want(x, 18, '#2a1808'); }
      for (let y = 0; y < 19; y++) { want(0, y, '#2a1808'); want(27, y, '#2a1808'); }
      // 26 pixels in thirds: 9 blue, 9 white, 8 red.
      for (let y = 2; y < 17; y++) {
        for (let x = 1; x <= 26; x++) want(x, y, x <= 9 ? '#2f56c4' : x <= 18 ? '#f4f4f4' : '#d8312b');
      }
      // The top row lightens and the bottom row darkens what is under it.
      const lum = (hex) => parseInt(hex.slice(1, 3), 16) + parseInt(hex.slice(3, 5), 16) + parseInt(hex.slice(5, 7), 16);
      return { icons: out, cloth: bad, top: lum(at(5, 1)) > lum(at(5, 2)), bottom: lum(at(5, 17)) < lum(at(5, 16)) };
    });
    const grid = (fn) => Array.from({ length: 12 }, (_, y) => Array.from({ length: 18 }, (_, x) => fn(x, y)));
    const [R, Wt, B] = ['#d8312b', '#f4f4f4', '#2f56c4'];
    const between = (v, a, b) => v >= a && v <= b;
    assert.deepEqual(got.icons.france, grid((x) => (x < 6 ? B : x < 12 ? Wt : R)));
    assert.deepEqual(got.icons.germany, grid((x, y) => (y < 4 ? '#1c1c1c' : y < 8 ? R : '#f8c81c')));
    assert.deepEqual(got.icons.poland, grid((x, y) => (y < 6 ? Wt : R)));
    // Crosses at column round(.36 * 18) = 6 and row 6.
    assert.deepEqual(got.icons.sweden, grid((x, y) => (between(x, 5, 7) || between(y, 5, 7) ? '#f8d020' : '#1f6fb0')));
    assert.deepEqual(got.icons.norway, grid((x, y) => (between(x, 5, 6) || between(y, 5, 6) ? '#27407e'
      : between(x, 4, 8) || between(y, 4, 8) ? Wt : R)));
    assert.deepEqual(got.icons.switzerland, grid((x, y) => ((between(x, 7, 10) && between(y, 1, 10))
      || (between(x, 4, 13) && between(y, 4, 7)) ? Wt : R)));
    // Canton of 8 by 7 with white dots every third pixel; the stripes alternate from red.
    assert.deepEqual(got.icons.usa, grid((x, y) => (x < 8 && y < 7 ? (x % 3 === 1 && y % 3 === 1 ? Wt : '#2a3f8f')
      : y % 2 === 0 ? R : Wt)));
    const japan = got.icons.japan;
    assert.deepEqual([[9, 6], [5, 6], [8, 2], [12, 6]].map(([x, y]) => japan[y][x]), [R, R, R, R]);
    assert.deepEqual([[4, 6], [8, 1], [13, 6], [0, 0]].map(([x, y]) => japan[y][x]), [Wt, Wt, Wt, Wt]);
    // Australia's quarter is the whole Union flag sampled at double coordinates.
    for (let y = 0; y < 6; y++) {
      for (let x = 0; x < 9; x++) assert.equal(got.icons.australia[y][x], got.icons.uk[2 * y][2 * x], `${x},${y}`);
    }
    assert.equal(got.icons.australia[11][17], '#1f2a6e');
    // No flag: grey, crossed corner to corner.
    const none = got.icons.none;
    assert.deepEqual([none[0][0], none[11][17], none[0][17], none[11][0], none[5][9], none[0][9]],
      ['#808080', '#808080', '#808080', '#808080', '#808080', '#d8d8d8']);
    assert.deepEqual(got.cloth, []);
    assert.ok(got.top && got.bottom);
    await p.context().close();
  });
});
