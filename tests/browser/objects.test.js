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
});
