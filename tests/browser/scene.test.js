'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// Page helpers: the colour of the unit cell (x, y) of the main canvas, read
// at its centre, and a hero drawn on a plain green field with his feet at (x, y).
const HELPERS = `
  window.px = (x, y) => {
    const d = mctx.getImageData(Math.floor((x + 0.5) * U), Math.floor((y + 0.5) * U), 1, 1).data;
    return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
  };
  // The canvas pixel at a unit point, for shapes that are not whole cells.
  window.pxAt = (x, y) => {
    const d = mctx.getImageData(Math.floor(x * U), Math.floor(y * U), 1, 1).data;
    return '#' + [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
  };
  window.hero = (cat, vx, vy, ski, hat) => {
    PAUSED = true;
    cur = mctx;
    CAT = cat;
    try {
      R(0, 0, FWD, H, '#00ff00');
      ombelStand(50, 60, vx, vy, null, ski, 0, hat);
    } finally {
      CAT = false;
    }
  };
`;

async function gamePage(s, viewport) {
  const p = await s.page(viewport);
  await p.goto(s.server.url + '/game.html');
  await p.waitForFunction(() => typeof draw === 'function' && typeof U === 'number' && mctx);
  await p.evaluate(HELPERS);
  return p;
}

// [x, y, colour] checks at offsets from the feet (50, 60); bx is the body's column.
function atFeet(list) {
  return list.map(([dx, dy, c]) => [50 + dx, 60 + dy, c]);
}

async function check(p, code, list) {
  return p.evaluate(([code, list]) => {
    (0, eval)(code);
    return list.filter(([x, y, c]) => px(x, y) !== c).map(([x, y, c]) => [x - 50, y - 60, c, px(x, y)]);
  }, [code, list]);
}

const G = '#00ff00';

test('the hero in Chromium', async (t) => {
  const s = await session(t);
  const p = await gamePage(s);

  await t.test('straight down: body, belly, muzzle, nose, eyes, legs, tail and skis at their offsets', async () => {
    const want = atFeet([
      [-3, -4, '#7a4e2d'], [2, -10, '#7a4e2d'], [0, -6, '#c9a37a'], [-2, -9, '#c9a37a'],
      [-3, -14, '#7a4e2d'], [2, -14, '#7a4e2d'], [-3, -15, '#7a4e2d'], [1, -15, '#7a4e2d'], [-1, -15, G],
      [-2, -11, '#c9a37a'], [1, -10, '#c9a37a'], [-1, -12, '#111111'], [0, -12, '#111111'],
      [-2, -13, '#111111'], [1, -13, '#111111'], [-1, -13, '#7a4e2d'],
      [-2, -2, '#222233'], [1, -1, '#222233'], [-1, -2, G], [1, 0, '#2f6fe0'],
      [3, -6, '#6a4326'], [5, -5, '#6a4326'], [5, -8, '#6a4326'], [6, -6, '#6a4326'], [7, -6, G],
      [-2, -5, '#c9a37a'], [-2, 5, '#2f6fe0'], [1, 5, '#2f6fe0'], [-2, 6, G], [-1, 3, G], [0, 3, G], [2, 3, G],
    ]);
    assert.deepEqual(await check(p, 'hero(false, 0, 1, "#2f6fe0", "none")', want), []);
  });

  await t.test('husky, fox and rabbit colours', async () => {
    const husky = atFeet([[2, -5, '#2d323c'], [0, -6, '#f2f2f4'], [3, -6, '#3b414d'], [1, -11, '#f2f2f4'],
      [-2, -13, '#3a8fd8'], [1, -13, '#3a8fd8'], [-3, -17, '#2d323c'], [-2, -16, '#b8bec9'], [0, -9, '#e8667a']]);
    assert.deepEqual(await check(p, 'hero(true, 0, 1, "#2f6fe0", "none")', husky), []);
    const fox = atFeet([[2, -5, '#d9742a'], [0, -6, '#f4ead8'], [-3, -17, '#2a1d16'], [-2, -2, '#222233']]);
    assert.deepEqual(await check(p, 'hero(2, 0, 1, "#2f6fe0", "none")', fox), []);
    const rabbit = atFeet([[2, -5, '#8a8f98'], [0, -6, '#d9dde3'], [-3, -20, '#8a8f98'], [-2, -18, '#e0a8b0'],
      [-1, -12, '#e58a9a'], [1, 4, '#2f6fe0']]);
    assert.deepEqual(await check(p, 'hero(3, 0, 1, "#2f6fe0", "none")', rabbit), []);
  });

  await t.test('a snowboard is 5 wide and 15 long heading straight down', async () => {
    const want = atFeet([
      [0, 7, '#9cc4ff'], [0, 8, G], [-1, 6, '#2f6fe0'], [1, 6, '#2f6fe0'], [-1, 7, G], [1, 7, G],
      [-2, 5, '#2f6fe0'], [2, 5, '#2f6fe0'], [-2, 6, G], [2, 6, G], [-3, 1, G], [3, 1, G], [0, 1, '#9cc4ff'],
    ]);
    assert.deepEqual(await check(p, 'hero(false, 0, 1, "surf", "none")', want), []);
    const green = atFeet([[-2, 5, '#2fa84f'], [0, 7, '#a1d8b0']]);
    assert.deepEqual(await check(p, 'hero(false, 0, 1, "surf:#2fa84f", "none")', green), []);
  });

  await t.test('turned exactly .05 rad the stance stays narrow; beyond it the far ski moves out', async () => {
    const narrow = atFeet([[2, 4, G], [1, 4, '#2f6fe0'], [-2, 4, '#2f6fe0']]);
    assert.deepEqual(await check(p, 'hero(false, Math.sin(0.05), Math.cos(0.05), "#2f6fe0", "none")', narrow), []);
    const wide = atFeet([[2, 4, '#2f6fe0'], [1, 4, G]]);
    assert.deepEqual(await check(p, 'hero(false, Math.sin(0.06), Math.cos(0.06), "#2f6fe0", "none")', wide), []);
  });

  await t.test('two hats: the Santa hat and the top hat', async () => {
    const santa = atFeet([[-3, -15, '#ffffff'], [2, -15, '#ffffff'], [-3, -16, '#9c1c1c'], [0, -19, '#d62828'],
      [4, -17, '#ffffff'], [-4, -15, G]]);
    assert.deepEqual(await check(p, 'hero(false, 0, 1, "#2f6fe0", "santa")', santa), []);
    const top = atFeet([[-4, -15, '#15151a'], [3, -15, '#15151a'], [-2, -16, '#c62828'], [-2, -19, '#4a4a56'],
      [-1, -19, '#26262e'], [-2, -20, '#3a3a44'], [-3, -19, G]]);
    assert.deepEqual(await check(p, 'hero(false, 0, 1, "#2f6fe0", "tophat")', top), []);
  });
});

test('the scene in Chromium', async (t) => {
  const s = await session(t);

  await t.test('one frame at 1200 by 780: the hero at his place, a path tree under and over him', async () => {
    const p = await gamePage(s);
    const got = await p.evaluate(() => {
      PAUSED = true;
      s = PL[0];
      Object.assign(s, { mode: 'play', x: laneG(5000) - 60, y: 5000, v: 0, dir: 0, head: 0, ptr: null, trail: [], npcs: [] });
      const fx = Math.round(W / 2);
      const fy = Math.round(H * VF);
      draw();
      const hero = [px(fx - 3, fy - 6), px(fx - 2, fy + 3)];
      // A stand-in tree painter: a dark block that covers the hero's body.
      window.drawObs = (o, x, y) => R(x - 4, y - 20, 9, 21, '#0a3320');
      s.pobs = [{ t: 0, x: s.x, y: s.y, k: 'p1' }];
      draw();
      const same = px(fx - 3, fy - 6);
      s.pobs = [{ t: 0, x: s.x, y: s.y + 1, k: 'p2' }];
      draw();
      const lower = px(fx - 3, fy - 6);
      s.pobs = [];
      return { U, W, H, hero, same, lower };
    });
    assert.deepEqual([got.U, got.W, got.H], [3, 400, 260]);
    assert.deepEqual(got.hero, ['#7a4e2d', '#2f6fe0']);
    assert.equal(got.same, '#7a4e2d');
    assert.equal(got.lower, '#0a3320');
    await p.context().close();
  });

  await t.test('lane start, marker rows and label; trails kept off the markers and out of the sea', async () => {
    const p = await gamePage(s);
    const got = await p.evaluate(() => {
      PAUSED = true;
      const y0 = 3000;
      // The hero stands above the marker, out of its way.
      Object.assign(s, { mode: 'play', x: laneG(y0), y: y0 - 60, dir: 0, head: 0, ptr: null, trail: [] });
      for (let d = -6; d <= 6; d++) s.trail.push([laneG(y0 + d) - 10, y0 + d], [laneG(y0 + d) + 10, y0 + d]);
      draw();
      const camX = Math.round(s.x) - Math.round(W / 2);
      const camY = Math.round(s.y) - Math.round(H * VF);
      const c = Math.round(laneG(y0)) - camX;
      const r = y0 - camY;
      const rows = {
        edgeTop: px(c - 20, r - 4), edgeBottom: px(c + 20, r + 4), inner: px(c - 20, r - 3),
        trailOnMark: px(c - 10, r), trailAbove: px(Math.round(laneG(y0 - 6)) - camX - 10, r - 6),
      };
      const bits = markBits('500m');
      const bad = [];
      for (let i = 0; i < 5; i++) {
        for (let j = 0; j < bits[i].length; j++) {
          const want = bits[i][j] === '#' ? '#44546f' : C.g1;
          const at = px(c - Math.floor(bits[0].length / 2) + j, r - 2 + i);
          if (at !== want) bad.push([i, j, at]);
        }
      }
      // The lane's first row: inset by 9 and one round-off pixel on each side.
      Object.assign(s, { x: laneG(LS), y: LS + 40, trail: [] });
      draw();
      const sx = Math.round(laneG(LS)) - (Math.round(s.x) - Math.round(W / 2));
      const sr = LS - (Math.round(s.y) - Math.round(H * VF));
      const start = [px(sx - 28 + 8, sr), px(sx - 28 + 7, sr), px(sx + 28 - 9, sr), px(sx + 28 - 8, sr)];
      // Trails stop at the sea.
      Object.assign(s, { x: 0, y: BCH1 - 30, trail: [[0, BCH1 + 5], [0, BCH1 - 20]] });
      draw();
      const sea = [px(Math.round(W / 2), Math.round(H * VF) + 35), px(Math.round(W / 2), Math.round(H * VF) + 10)];
      return { rows, bad, start, sea, C };
    });
    assert.deepEqual(got.rows, {
      edgeTop: '#8497b8', edgeBottom: '#8497b8', inner: got.C.g1, trailOnMark: got.C.g1, trailAbove: got.C.trail,
    });
    assert.deepEqual(got.bad, []);
    assert.deepEqual(got.start, [got.C.edgeG, got.C.snow, got.C.edgeG, got.C.snow]);
    assert.deepEqual(got.sea, ['#4fb8e0', '#b89a5e']);
    await p.context().close();
  });

  await t.test('split view: each hero in its half, the partner triangle, the arrow and its label', async () => {
    const p = await gamePage(s);
    const got = await p.evaluate(() => {
      PAUSED = true;
      NP = 2;
      resize();
      // Player 2 wears the husky by default.
      for (const r of PL) Object.assign(r, { mode: 'play', dir: 0, head: 0, ptr: null, v: 0 });
      PL[0].x = laneG(6000) - 80;
      PL[0].y = 6000;
      PL[1].x = laneG(6000) - 80;
      PL[1].y = 6000 + 123.6 * M;
      draw();
      const fx = Math.round(W / 2);
      const fy = Math.round(H * VF);
      const halves = [px(fx - 3, fy - 6), px(FWD - W + fx - 3, fy - 6)];
      // Inside each arrow, clear of its outline.
      const arrow = [pxAt(Math.round(W / 2) + 0.5, H - 7.2), pxAt(FWD - W + Math.round(W / 2) + 0.5, 6.2)];
      const ind = ['ind1', 'ind2'].map((id) => {
        const e = document.getElementById(id);
        return [e.hidden, e.textContent];
      });
      PL[1].y = 6000 + 40;
      PL[1].x = PL[0].x + 20;
      draw();
      const tri = pxAt(fx + 20 + 0.5, fy + 40 - 25 - 0.4);
      const fill = INDC.fill;
      return { halves, arrow, ind, tri, fill, W, FWD };
    });
    assert.deepEqual(got.halves, ['#7a4e2d', '#2d323c']);
    const fill = got.fill.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, '0'));
    assert.deepEqual(got.arrow, ['#' + fill.join(''), '#' + fill.join('')]);
    assert.equal(got.tri, '#' + fill.join(''));
    assert.deepEqual(got.ind, [[false, '124m'], [false, '124m']]);
    await p.context().close();
  });
});
