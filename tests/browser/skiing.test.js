'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// A returning player's game page on a fake clock: frames come only when the
// test moves the clock.
async function skiPage(page, server) {
  const p = await page();
  await p.clock.install();
  await p.addInitScript(() => {
    if (!localStorage.getItem('dozizoza-name')) localStorage.setItem('dozizoza-name', 'Kim');
  });
  await p.goto(server.url + '/game.html');
  await p.waitForFunction(() => typeof update === 'function' && typeof keyDown === 'function');
  // From here on time stands still between the test's steps.
  await p.clock.pauseAt(await p.evaluate(() => Date.now() + 1000));
  await p.evaluate(() => {
    window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
  });
  return p;
}

const state = (p) => p.evaluate(() => ({ mode: s.mode, dir: s.dir, y: s.y, v: s.v, endBy: s.endBy, scroll: [scrollX, scrollY] }));

test('skiing with the real keyboard in Chromium', async (t) => {
  const { server, page } = await session(t);

  await t.test('Space starts, arrows steer a notch per press, a held key turns once, nothing scrolls', async () => {
    const p = await skiPage(page, server);
    await p.keyboard.press('Space');
    assert.deepEqual([(await state(p)).mode, (await state(p)).y], ['play', 0]);
    await p.clock.runFor(500);
    assert.ok((await state(p)).y > 10, 'the skier moves with the clock');
    await p.keyboard.press('ArrowLeft');
    await p.keyboard.press('ArrowLeft');
    assert.equal((await state(p)).dir, -2);
    await p.keyboard.down('ArrowRight');
    await p.keyboard.down('ArrowRight');
    await p.keyboard.down('ArrowRight');
    await p.keyboard.up('ArrowRight');
    assert.equal((await state(p)).dir, -1, 'auto-repeat does not turn');
    await p.keyboard.press('ArrowDown');
    await p.keyboard.press('ArrowUp');
    const st = await state(p);
    assert.deepEqual([st.dir, st.scroll], [0, [0, 0]]);
    const keys = await p.evaluate(() => window.__keys);
    assert.ok(keys.length >= 8);
    assert.deepEqual(keys.filter((k) => !k[1]), [], 'arrows and Space never scroll');
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('a run into a known Classic tree ends "Tree" and Space restarts', async () => {
    const p = await skiPage(page, server);
    await p.keyboard.press('Space');
    // The first tree of the Classic world below 600 units with a clear
    // run-up, 20 units above it.
    const tree = await p.evaluate(() => {
      for (let cy = 10; cy < 60; cy++) {
        for (let cx = -40; cx < 40; cx++) {
          const o = obs(cx, cy);
          if (!o || o.t !== 0) continue;
          const clear = [-1, 0].every((j) => [-1, 0, 1].every((i) => {
            const n = obs(cx + i, cy + j);
            return !n || n === o || n.k === o.k || Math.abs(n.x - o.x) > 20 || n.y > o.y;
          }));
          if (clear) return o;
        }
      }
      return null;
    });
    assert.ok(tree, 'a Classic tree');
    await p.evaluate((o) => { s.x = o.x; s.y = o.y - 20; s.v = 80; s.dir = 0; }, tree);
    await p.clock.runFor(600);
    const hit = await state(p);
    assert.deepEqual([hit.mode, hit.endBy], ['crashing', 'Tree']);
    await p.keyboard.press('Space');
    assert.equal((await state(p)).mode, 'crashing', 'Space does nothing during the crash');
    await p.clock.runFor(1500);
    assert.equal((await state(p)).mode, 'over');
    assert.equal(await p.isVisible('#ov'), true);
    await p.keyboard.press('Space');
    const again = await state(p);
    assert.deepEqual([again.mode, again.y, again.endBy], ['play', 0, '']);
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('Space on a focused button starts once; the button does not click as well', async () => {
    const p = await skiPage(page, server);
    await p.evaluate(() => {
      window.__starts = 0;
      const real = start;
      window.start = () => { window.__starts++; real(); };
      document.getElementById('go').focus();
    });
    await p.keyboard.press('Space');
    await p.clock.runFor(100);
    assert.deepEqual(await p.evaluate(() => [window.__starts, s.mode, upHeld]), [1, 'play', false]);
    await p.context().close();
  });

  await t.test('the mouse steers toward the pointer', async () => {
    const p = await skiPage(page, server);
    await p.keyboard.press('Space');
    const [cx, cy, pix] = await p.evaluate(() => [W / 2, H * VF, PIX]);
    await p.mouse.move((cx + 40) * pix, (cy + 40) * pix);
    await p.clock.runFor(50);
    assert.equal((await state(p)).dir, 4);
    await p.mouse.move((cx - 30) * pix, (cy + 90) * pix);
    await p.clock.runFor(50);
    assert.equal((await state(p)).dir, -2);
    await p.context().close();
  });
});
