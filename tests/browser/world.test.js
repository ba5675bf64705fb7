'use strict';
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

const DIGEST = fs.readFileSync(path.join(__dirname, '../js/world/digest.js'), 'utf8');
const WANT = JSON.parse(fs.readFileSync(path.join(__dirname, '../js/world/digest.json'), 'utf8'));

async function gamePage(browser, server, viewport, deviceScaleFactor = 1) {
  const context = await browser.newContext({ viewport, deviceScaleFactor });
  const p = await context.newPage();
  p.on('pageerror', (e) => { p.errors = (p.errors || []).concat(String(e)); });
  await p.goto(server.url + '/game.html');
  await p.waitForFunction(() => typeof hash === 'function' && typeof U === 'number');
  return p;
}

test('world and renderer in Chromium', async (t) => {
  const { server, browser } = await session(t);

  await t.test('the world digest is the one node computes', async () => {
    const p = await gamePage(browser, server, { width: 1200, height: 780 });
    const got = JSON.parse(await p.evaluate(DIGEST + '\nworldDigest()'));
    assert.deepEqual(got, WANT);
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('at a device pixel ratio of 2 the canvas has two pixels per CSS pixel', async () => {
    const p = await gamePage(browser, server, { width: 1200, height: 780 }, 2);
    const got = await p.evaluate(() => {
      const c = document.getElementById('c');
      return [PIX, DPR, U, FWD, W, H, c.width, c.height, c.style.width, c.style.height, mctx.getTransform().a,
        mctx.imageSmoothingEnabled];
    });
    assert.deepEqual(got, [3, 2, 6, 400, 400, 260, 2400, 1560, '1200px', '780px', 6, false]);
    await p.context().close();
  });

  await t.test('at U = 2 a sprite pixel is one canvas pixel in its grit colour, stamped on whole pixels', async () => {
    const p = await gamePage(browser, server, { width: 459, height: 600 });
    const got = await p.evaluate(() => {
      const e = getSprite('probe', 8, 6, 4, 6, (px) => {
        px(0, 0, 8, 6, '#ffffff');
        px(2, 2, 4, 2, '#808080');
        px(0, 5, 8, 1, 'rgba(0,0,0,0.5)');
      });
      const d = e.c.getContext('2d').getImageData(0, 0, e.c.width, e.c.height).data;
      const seed = [...'probe'].reduce((a, ch) => a + ch.charCodeAt(0), 0);
      const bad = [];
      for (let y = 0; y < 5; y++) {
        for (let x = 0; x < 8; x++) {
          const inner = x >= 2 && x < 6 && y >= 2 && y < 4;
          const want = gritCol(inner ? '#808080' : '#ffffff', x, y, seed);
          const i = (y * e.c.width + x) * 4;
          const hex = '#' + [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
          if (hex !== want || d[i + 3] !== 255) bad.push([x, y, hex, want]);
        }
      }
      // The half-transparent row blends over what was painted, without grit.
      const row = (5 * e.c.width + 1) * 4;
      const blend = [d[row], d[row + 3]];
      // Stamp at a fractional unit position: the anchor lands on a whole pixel.
      mctx.setTransform(1, 0, 0, 1, 0, 0);
      mctx.clearRect(0, 0, 60, 60);
      mctx.setTransform(U, 0, 0, U, 0, 0);
      blit(e, 10.3, 12.6);
      const m = mctx.getImageData(0, 0, 60, 60).data;
      const at = (x, y) => m[(y * 60 + x) * 4 + 3];
      // Anchor (4, 6) in sprite pixels is (4, 6) canvas pixels at U = 2.
      const left = Math.round(10.3 * U - 4);
      const top = Math.round(12.6 * U - 6);
      return { U, size: [e.c.width, e.c.height], bad, blend, corner: [at(left, top), at(left - 1, top), at(left, top - 1)] };
    });
    assert.equal(got.U, 2);
    assert.deepEqual(got.size, [10, 8]);
    assert.deepEqual(got.bad, []);
    assert.ok(got.blend[1] === 255 && got.blend[0] < 200, 'blended: ' + got.blend);
    assert.deepEqual(got.corner, [255, 0, 0]);
    await p.context().close();
  });

  await t.test('the theme colours follow a change of the system colour scheme', async () => {
    const p = await gamePage(browser, server, { width: 800, height: 600 });
    await p.emulateMedia({ colorScheme: 'light' });
    await p.addStyleTag({ content: '@media (prefers-color-scheme: dark) { :root { --snow: #dbe6f6; --trail: #a6b9d9; } }' });
    assert.deepEqual(await p.evaluate(() => [C.snow, C.trail]), ['#f4f8ff', '#b9cbe6']);
    await p.emulateMedia({ colorScheme: 'dark' });
    await p.waitForFunction(() => C.snow === '#dbe6f6');
    assert.deepEqual(await p.evaluate(() => [C.snow, C.trail, C.band === mixc('#dbe6f6', '#cfe0f5', 0.2)]), ['#dbe6f6', '#a6b9d9', true]);
    await p.context().close();
  });
});
