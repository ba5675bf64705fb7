'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// Counts the snow flakes drawn in each frame: they come between the moon's
// last crater and the first ridge.
function countFlakes() {
  const P = CanvasRenderingContext2D.prototype;
  const fillRect = P.fillRect;
  window.__flakes = [];
  let open = false;
  let n = 0;
  P.fillRect = function (x, y, w, h) {
    const c = this.fillStyle;
    if (c === '#e0e6f8') {
      open = true;
      n = 0;
    } else if (open && c === '#22305e') {
      window.__flakes.push(n);
      open = false;
    } else if (open && c === '#f4f8ff') n++;
    return fillRect.call(this, x, y, w, h);
  };
}

const RIDGE_COLOURS = ['22305e', 'c9d8f5', '2e4278', 'e6efff', 'f4f8ff', 'ffffff'];

async function ridgeBand(page) {
  return page.evaluate(() => {
    const c = document.getElementById('bg');
    const top = Math.ceil(c.height * 0.92);
    const d = c.getContext('2d').getImageData(0, top, c.width, c.height - top).data;
    const colours = new Set();
    let text = '';
    for (let i = 0; i < d.length; i += 4) {
      const hex = [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
      colours.add(hex);
      text += hex;
    }
    return { text, colours: [...colours] };
  });
}

test('splash page in Chromium', async (t) => {
  const { server, page } = await session(t);

  await t.test('at 1200 by 780 the canvas is 300 by 195 with 325 flakes', async () => {
    const p = await page();
    await p.addInitScript(countFlakes);
    await p.goto(server.url + '/index.html');
    await p.waitForFunction(() => window.__flakes.length >= 3);
    const got = await p.evaluate(() => {
      const c = document.getElementById('bg');
      const px = (x, y) => [...c.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)]
        .map((v) => v.toString(16).padStart(2, '0')).join('');
      // Moon: centre (246, 20), radius 12, shaded where x - y > 0.9 r.
      const moon = [px(246, 20), px(246 + 9, 20 - 5), px(246, 20 + 14) !== 'f1f4ff'];
      return { w: c.width, h: c.height, flakes: window.__flakes.slice(0, 3), title: document.title, moon };
    });
    assert.deepEqual(got, {
      w: 300, h: 195, flakes: [325, 325, 325], title: 'Ombel Hollen', moon: ['f1f4ff', 'c9d2ea', true],
    });
    await p.context().close();
  });

  await t.test('the ridge band is pixel-identical across two loads', async () => {
    const bands = [];
    for (let i = 0; i < 2; i++) {
      const p = await page();
      await p.goto(server.url + '/index.html');
      await p.waitForTimeout(300);
      bands.push(await ridgeBand(p));
      await p.context().close();
    }
    assert.ok(bands[0].text.length > 0);
    assert.equal(bands[0].text, bands[1].text);
    for (const c of bands[0].colours) assert.ok(RIDGE_COLOURS.includes(c), 'only ridge colours in the band: ' + c);
  });

  await t.test('exactly one hand-over to game.html, about 6 s after load', async () => {
    const p = await page();
    const navs = [];
    p.on('framenavigated', (f) => { if (f === p.mainFrame()) navs.push(f.url()); });
    // Other pages of this server may hand over too: count only this one's.
    const start = server.url + '/index.html?handover';
    await p.goto(start);
    await p.waitForTimeout(8500);
    const reqs = server.requests.filter((r) => r.path === '/index.html' || r.referer === start);
    const t0 = reqs.filter((r) => r.path === '/index.html').pop().at;
    const game = reqs.filter((r) => r.path === '/game.html');
    assert.equal(game.length, 1, JSON.stringify(reqs.map((r) => [r.path, r.at - t0])));
    const after = (game[0].at - t0) / 1000;
    assert.ok(after > 5.2 && after < 7.5, 'navigated after ' + after + ' s');
    assert.deepEqual(navs.map((u) => new URL(u).pathname), ['/index.html', '/game.html']);
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('without animations the timer still hands over at 6 s', async () => {
    const p = await page();
    await p.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const st = document.createElement('style');
        st.textContent = '.scene { animation: none !important; opacity: 1; }';
        document.head.appendChild(st);
      });
    });
    const start = server.url + '/index.html?still';
    await p.goto(start);
    const t0 = server.requests.filter((r) => r.path === '/index.html').pop().at;
    await p.waitForURL('**/game.html', { timeout: 9000 });
    const after = (server.requests.find((r) => r.referer === start && r.path === '/game.html').at - t0) / 1000;
    assert.ok(after > 5.8 && after < 7.5, 'navigated after ' + after + ' s');
    await p.context().close();
  });

  await t.test('with the font request held back the animation starts at 1.5 s', async () => {
    const p = await page();
    await p.route('**/PressStart2P-Regular.ttf', () => {});
    await p.goto(server.url + '/index.html', { waitUntil: 'commit' });
    const started = await p.evaluate(() => new Promise((resolve) => {
      const scene = document.getElementById('scene');
      const poll = () => {
        if (getComputedStyle(scene).animationPlayState === 'running') resolve(performance.now());
        else requestAnimationFrame(poll);
      };
      poll();
    }));
    assert.ok(started > 1400 && started < 2500, 'started at ' + started + ' ms');
    await p.context().close();
  });
});
