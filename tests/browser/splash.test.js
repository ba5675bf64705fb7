'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

// Counts the snow flakes drawn in each frame: they come between the moon's
// last crater and the first ridge. The moon is read there too, drawn and
// not yet snowed on: the flakes fall where chance puts them, and one on the
// moon's pixels would change their colour in a frame read later.
function countFlakes() {
  const P = CanvasRenderingContext2D.prototype;
  const fillRect = P.fillRect;
  window.__flakes = [];
  window.__moon = null;
  let open = false;
  let n = 0;
  const px = (ctx, x, y) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)]
    .map((v) => v.toString(16).padStart(2, '0')).join('');
  P.fillRect = function (x, y, w, h) {
    const c = this.fillStyle;
    if (c === '#e0e6f8') {
      open = true;
      n = 0;
    } else if (open && c === '#22305e') {
      window.__flakes.push(n);
      open = false;
    } else if (open && c === '#f4f8ff') {
      if (n === 0 && !window.__moon) {
        // Moon: centre (246, 20), radius 12, shaded where x - y > 0.9 r.
        window.__moon = [px(this, 246, 20), px(this, 246 + 9, 20 - 5), px(this, 246, 20 + 14) !== 'f1f4ff'];
      }
      n++;
    }
    return fillRect.call(this, x, y, w, h);
  };
}

// Keeps the page from moving on to the game 5.5 s after it starts: on a
// loaded machine the questions below may come that late.
function stayOnThePage() {
  navigation.addEventListener('navigate', (e) => e.preventDefault());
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
    await p.addInitScript(stayOnThePage);
    await p.goto(server.url + '/index.html');
    await p.waitForFunction(() => window.__flakes.length >= 3);
    const got = await p.evaluate(() => {
      const c = document.getElementById('bg');
      return { w: c.width, h: c.height, flakes: window.__flakes.slice(0, 3), title: document.title, moon: window.__moon };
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
      await p.addInitScript(stayOnThePage);
      // The page draws its first frame while its script runs, before load.
      await p.goto(server.url + '/index.html');
      bands.push(await ridgeBand(p));
      await p.context().close();
    }
    assert.ok(bands[0].text.length > 0);
    assert.equal(bands[0].text, bands[1].text);
    for (const c of bands[0].colours) assert.ok(RIDGE_COLOURS.includes(c), 'only ridge colours in the band: ' + c);
  });

  // The page's timers run on Playwright's clock, paused before the page
  // loads, and its fade animations are moved through their own interface:
  // nothing here waits for time to pass.
  async function stillSplash(t, setup) {
    const p = await page();
    await p.clock.install({ time: 0 });
    await p.clock.pauseAt(1000);
    // Every hand-over is recorded and kept from leaving, so the page stays
    // to be asked whether another follows.
    await p.addInitScript(() => {
      window.__handovers = [];
      navigation.addEventListener('navigate', (e) => {
        window.__handovers.push(e.destination.url);
        e.preventDefault();
      });
    });
    if (setup) await setup(p);
    await p.goto(server.url + '/index.html?' + t.name.replace(/\W+/g, '-'), { waitUntil: 'commit' });
    return p;
  }

  const started = (p) => p.evaluate(() => document.getElementById('scene').style.animationPlayState === 'running');
  const handovers = (p) => p.evaluate(() => window.__handovers.map((u) => new URL(u).pathname));
  // Started by the loaded font: only then is the clock moved.
  const startedByTheFont = (p) => p.waitForFunction(
    () => document.getElementById('scene').style.animationPlayState === 'running', null, { polling: 50 });

  await t.test('the fade-out ends 5.5 s after the start and hands over exactly once', async (t) => {
    // The fades run on the real clock: they are held where they start, as
    // soon as the page starts them.
    const p = await stillSplash(t, (p) => p.addInitScript(() => {
      new MutationObserver((changes) => {
        for (const { target } of changes) {
          if (target.id === 'scene' && target.style.animationPlayState === 'running') {
            for (const a of target.getAnimations()) a.pause();
          }
        }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
    }));
    await startedByTheFont(p);
    const fades = await p.evaluate(() => document.getElementById('scene').getAnimations()
      .map((a) => [a.animationName, a.effect.getTiming().delay, a.effect.getTiming().duration]));
    assert.deepEqual(fades, [['fadeIn', 0, 1500], ['fadeOut', 4000, 1500]]);
    assert.deepEqual(await handovers(p), []);
    await p.evaluate(() => new Promise((resolve) => {
      const scene = document.getElementById('scene');
      scene.addEventListener('animationend', (e) => { if (e.animationName === 'fadeOut') resolve(); });
      for (const a of scene.getAnimations()) a.finish();
    }));
    assert.deepEqual(await handovers(p), ['/game.html']);
    // The fallback timer comes too, and hands over nothing more.
    await p.clock.runFor(6000);
    assert.deepEqual(await handovers(p), ['/game.html']);
    assert.deepEqual(p.errors || [], []);
    await p.context().close();
  });

  await t.test('without animations the timer hands over 6 s after the start', async (t) => {
    const p = await stillSplash(t, (p) => p.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const st = document.createElement('style');
        st.textContent = '.scene { animation: none !important; opacity: 1; }';
        document.head.appendChild(st);
      });
    }));
    await startedByTheFont(p);
    await p.clock.runFor(5999);
    assert.deepEqual(await handovers(p), []);
    await p.clock.runFor(1);
    assert.deepEqual(await handovers(p), ['/game.html']);
    await p.context().close();
  });

  await t.test('with the font request held back the animation starts at 1.5 s', async (t) => {
    const p = await stillSplash(t, (p) => p.route('**/PressStart2P-Regular.ttf', () => {}));
    // The page's script has run: it set the scene paused.
    await p.waitForFunction(() => document.getElementById('scene').style.animationPlayState === 'paused',
      null, { polling: 50 });
    await p.clock.runFor(1499);
    assert.equal(await started(p), false);
    await p.clock.runFor(1);
    assert.equal(await started(p), true);
    await p.context().close();
  });
});
