'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// The game with a returning player and the given stored keys; the page's
// clock is Playwright's and paused, so nothing moves unless a test says so.
// It is paused before the page loads, at the time of day: a clock left to
// run while the game loads, to be paused a second after a time read from the
// page, may be past that second by then on a loaded machine ("Cannot
// fast-forward to the past"). The game's first second is run on it instead.
async function open(page, server, store = {}) {
  const p = await page();
  await p.clock.pauseAt(Date.now());
  await p.addInitScript((kv) => {
    for (const [k, v] of Object.entries(kv)) localStorage.setItem(k, v);
  }, Object.assign({ 'dozizoza-name': 'Kim' }, store));
  await p.goto(server.url + '/game.html');
  await p.waitForFunction(() => typeof over === 'function' && typeof frame === 'function', null, { polling: 50 });
  await p.clock.runFor(1000);
  return p;
}

const box = (p, sel) => p.locator(sel).boundingBox();

test('run end, two-player result and High Scores in Chromium', async (t) => {
  const { server, page } = await session(t);

  await t.test('the run-over screen shows the title, the result line and the card', async () => {
    const p = await open(page, server);
    await p.click('#go');
    await p.evaluate(() => {
      s.y = 6200 * 6;
      s.t = 200;
      s.style = 376;
      s.tricks = 3;
      s.nearMiss = 0;
      s.endBy = 'Rock';
      over('crash');
    });
    assert.equal(await p.isVisible('#ov'), true);
    assert.equal(await p.isVisible('#sts'), true);
    assert.equal(await p.textContent('#ovH'), 'Wipeout!');
    assert.equal(await p.textContent('#ovR'), 'New high score, Kim!');
    assert.equal(await p.textContent('#go'), 'Restart run (Space)');
    assert.equal(await p.textContent('#stsb .sts1 .stv'), '9,864');
    const labels = await p.$$eval('#stsb .stg .str .stl', (l) => l.map((e) => e.textContent));
    assert.deepEqual(labels, ['Ended by', 'Average speed', 'Trick points', 'Speed bonus', 'Tricks landed']);
    // Two columns: the second row sits beside the first.
    const [a, b] = await p.$$eval('#stsb .stg .str', (l) => l.slice(0, 2).map((e) => {
      const r = e.getBoundingClientRect();
      return [r.left, r.top];
    }));
    assert.ok(b[0] > a[0] && Math.abs(b[1] - a[1]) < 1, JSON.stringify([a, b]));
    const card = await box(p, '#sts');
    assert.ok(card.width <= 391 + 0.5, 'card width ' + card.width);
    assert.deepEqual(p.errors || [], []);
  });

  await t.test('two players: small boxes while one still skis, then the winner in two columns', async () => {
    const p = await open(page, server, { 'dozizoza-players': '2' });
    await p.click('#go');
    await p.evaluate(() => withP(1, () => { s.y = 1200; s.t = 30; over('crash'); }));
    assert.equal(await p.isVisible('#wp2'), true);
    assert.equal(await p.isVisible('#wp1'), false);
    assert.equal(await p.isVisible('#ov'), false);
    assert.equal(await p.textContent('#wp2'), 'Wipeout!200m \u00b7 200 pts \u00b7 0:30.00');
    const wp = await box(p, '#wp2');
    const vw = p.viewportSize();
    assert.ok(Math.abs(wp.x + wp.width / 2 - 0.75 * vw.width) < 2, 'centred at 75 %');
    assert.ok(wp.width < vw.width / 2, 'a small box');

    await p.evaluate(() => { s.y = 600; s.t = 30; over('avalanche'); });
    assert.equal(await p.isVisible('#wp2'), false);
    assert.equal(await p.textContent('#ovH'), 'Player 2 wins!');
    assert.equal(await p.textContent('#go'), 'Race again (Space)');
    const cols = await p.$$eval('#stsb > .stcol', (l) => l.map((e) => {
      const r = e.getBoundingClientRect();
      return [e.querySelector('h3').textContent, r.left, r.top, getComputedStyle(e.querySelector('.stg')).gridTemplateColumns.split(' ').length];
    }));
    assert.deepEqual(cols.map((c) => [c[0], c[3]]), [['Player 1', 1], ['Player 2', 1]]);
    assert.ok(cols[1][1] > cols[0][1] && Math.abs(cols[1][2] - cols[0][2]) < 1, 'side by side');
    assert.deepEqual(p.errors || [], []);
  });

  await t.test('High Scores lists the records and the six newest daily bests', async () => {
    const sb = {};
    for (let d = 10; d <= 17; d++) sb['normal|Daily 2026-12-' + d] = { dist: d, pts: d, name: d === 16 ? '' : 'P' + d };
    const p = await open(page, server, {
      'dozizoza-seedbest': JSON.stringify(sb),
      'dozizoza-best': JSON.stringify({ dist: 1234, style: 56789, name: 'Ann' }),
    });
    await p.evaluate(() => { renderHS(); showEl('col', false); showEl('hsp', true); });
    assert.equal(await p.isVisible('#hsp'), true);
    const heads = await p.$$eval('#hsl h3', (l) => l.map((e) => e.textContent));
    assert.deepEqual(heads, ['Normal', 'Professional'].concat(Array(6).fill('Daily Runs')));
    const rows = await p.$$eval('#hsl .hsbk', (l) => l.map((b) => [...b.querySelectorAll('.hsr span:last-child')].map((e) => e.textContent)));
    assert.deepEqual(rows[1], ['Classic', 'Ann', '1234m', '56,789']);
    assert.deepEqual(rows[2], ['Daily 12/17/2026', 'P17', '17m', '17']);
    assert.deepEqual(rows[3], ['Daily 12/16/2026', '\u2014', '16m', '16']);
    assert.equal(await p.textContent('#bRH'), 'Reset High Scores');
    assert.equal(await p.isVisible('text=Hold the reset button down to confirm.'), true);
  });

  await t.test('the reset needs the real button held for 10 s', async () => {
    const p = await open(page, server, { 'dozizoza-best': JSON.stringify({ dist: 1234, style: 5, name: 'Ann' }) });
    await p.evaluate(() => { renderHS(); showEl('col', false); showEl('hsp', true); });
    const b = await box(p, '#bRH');
    await p.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
    const stored = () => p.evaluate(() => JSON.parse(localStorage.getItem('dozizoza-best')).dist);

    await p.mouse.down();
    assert.equal(await p.textContent('#bRH'), 'Keep holding... 10.0 s');
    await p.clock.runFor(9900);
    assert.equal(await p.textContent('#bRH'), 'Keep holding... 0.1 s');
    await p.mouse.up();
    assert.equal(await p.textContent('#bRH'), 'Reset High Scores');
    await p.clock.runFor(500);
    assert.equal(await stored(), 1234, 'released at 9.9 s: nothing happens');

    await p.focus('#bRH');
    await p.keyboard.press('Enter');
    await p.keyboard.press(' ');
    await p.clock.runFor(11000);
    assert.equal(await stored(), 1234, 'keys do nothing');

    await p.mouse.down();
    await p.clock.runFor(10000);
    assert.equal(await stored(), 0);
    assert.equal(await p.textContent('#bRH'), 'Reset High Scores');
    await p.mouse.up();
    assert.deepEqual(p.errors || [], []);
  });
});
