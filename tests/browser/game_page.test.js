'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

async function welcome(p, name) {
  await p.fill('#wnm', name);
  await p.click('#wgo');
  await p.waitForSelector('#wlc', { state: 'hidden' });
}

test('game page in Chromium', async (t) => {
  const { server, page } = await session(t);
  const open = async () => {
    const p = await page();
    await p.goto(server.url + '/game.html');
    await p.waitForFunction(() => typeof frame === 'function');
    return p;
  };

  await t.test('a frame delayed by 2 s advances the simulation by 0.05 s', async () => {
    const p = await open();
    await p.evaluate(() => { window.__dts = []; window.update = (dt) => window.__dts.push(dt); });
    await p.waitForFunction(() => window.__dts.length >= 2);
    const mark = await p.evaluate(() => {
      const n = window.__dts.length;
      const until = performance.now() + 2000;
      while (performance.now() < until) { /* the page is busy */ }
      return n;
    });
    await p.waitForFunction((n) => window.__dts.length >= n + 3, mark);
    const dts = await p.evaluate(() => window.__dts);
    // The browser may still deliver one frame stamped before the stall.
    const around = dts.slice(mark, mark + 3);
    assert.ok(around.includes(0.05), JSON.stringify(around));
    // Far from the 2 s that passed, even when the next frames come late too.
    assert.ok(around.reduce((a, b) => a + b, 0) <= 0.15 + 1e-9, 'the 2 s stall moved the game by ' + around);
    assert.ok(dts.every((d) => d >= 0 && d <= 0.05));
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('the view takes the window size even when no resize event comes', async () => {
    const p = await open();
    // A window shown after its page loaded can change size unannounced.
    await p.evaluate(() => window.removeEventListener('resize', resize));
    await p.setViewportSize({ width: 800, height: 600 });
    await p.waitForFunction(() => innerWidth === 800 && FWD === Math.ceil(800 / PIX) && H === Math.ceil(600 / PIX));
    await p.context().close();
  });

  await t.test('while paused drawing goes on and nothing moves', async () => {
    const p = await open();
    await welcome(p, 'Kim');
    await p.click('#go');
    await p.evaluate(() => {
      window.__n = { update: 0, draw: 0 };
      window.update = () => window.__n.update++;
      window.draw = () => window.__n.draw++;
      pauseGame();
    });
    // Frames that were drawn are frames in which the game could have moved.
    await p.waitForFunction(() => window.__n.draw > 2);
    assert.equal(await p.evaluate(() => window.__n.update), 0);
    assert.equal(await p.isVisible('#stp'), true);
    assert.equal(await p.isVisible('#bRR'), true);
    await p.click('#bRG');
    await p.waitForFunction(() => window.__n.update > 0);
    await p.context().close();
  });

  await t.test('after quit no frame runs and the thank-you screen follows after 250 ms', async () => {
    // The page's clock is Playwright's, paused once the page runs.
    const p = await page();
    await p.clock.install();
    await p.goto(server.url + '/game.html');
    await p.waitForFunction(() => typeof frame === 'function');
    await p.clock.pauseAt((await p.evaluate(() => Date.now())) + 1000);
    await p.evaluate(() => {
      window.__draws = 0;
      window.draw = () => window.__draws++;
    });
    await p.clock.runFor(100);
    assert.ok((await p.evaluate(() => window.__draws)) > 0, 'the loop draws before the quit');
    await p.click('#bQt2');
    assert.equal(await p.textContent('#bQt2'), 'Return to Desktop?');
    const draws = await p.evaluate(() => {
      document.getElementById('bQt2').click();
      return window.__draws;
    });
    await p.clock.runFor(249);
    assert.equal(await p.evaluate(() => !!document.getElementById('bye')), false);
    await p.clock.runFor(1);
    assert.equal(await p.evaluate(() => !!document.getElementById('bye')), true);
    // Every frame that was due in that time would have run inside runFor.
    await p.clock.runFor(200);
    assert.equal(await p.evaluate(() => window.__draws), draws);
    assert.equal(await p.textContent('#bye div'), 'Thanks for playing Ombel Hollen!');
    await Promise.all([p.waitForEvent('load'), p.click('text=Play again')]);
    assert.equal(await p.isVisible('#ov'), true);
    await p.context().close();
  });

  await t.test('a photo downloads as ombel-hollen-YYYYMMDD-HHMMSS.png', async () => {
    const p = await open();
    const [download] = await Promise.all([p.waitForEvent('download'), p.evaluate(() => takePhoto())]);
    assert.match(download.suggestedFilename(), /^ombel-hollen-\d{8}-\d{6}\.png$/);
    await p.context().close();
  });

  await t.test('a profile made in the welcome dialog is there after a reload', async () => {
    const p = await open();
    await welcome(p, '  Ada  ');
    await p.reload();
    await p.waitForFunction(() => typeof frame === 'function');
    assert.equal(await p.isVisible('#wlc'), false);
    assert.equal(await p.textContent('#ovH'), 'Welcome Back!');
    const keys = await p.evaluate(() => Object.keys(localStorage).sort());
    assert.ok(keys.every((k) => k.startsWith('dozizoza-')), keys.join());
    assert.equal(await p.evaluate(() => JSON.parse(localStorage.getItem('dozizoza-slots'))[0]), 'Ada');
    await p.context().close();
  });
});
