'use strict';
// The effect painters and the sky layers in Chromium, each on a cleared
// canvas with the clocks held still.
const test = require('node:test');
const assert = require('node:assert/strict');
const { session } = require('./harness/browser.js');

const BG = '#102030';
const FLC = ['#fcf4a8', '#f8b800', '#f8b800', '#f87800', '#c83008', '#a81000', '#7c7c7c'];

// Page helpers: clear the view, read a unit cell, list every cell in a box
// that differs from the background.
const HELPERS = `
  QUIT = true;
  window.clearView = (col) => { cur = mctx; mctx.setTransform(U, 0, 0, U, 0, 0); mctx.globalAlpha = 1;
    mctx.globalCompositeOperation = 'source-over'; mctx.fillStyle = col; mctx.fillRect(0, 0, FWD, H); };
  window.rgb = (x, y) => Array.from(mctx.getImageData(Math.floor((x + 0.5) * U), Math.floor((y + 0.5) * U), 1, 1).data.slice(0, 3));
  window.px = (x, y) => '#' + rgb(x, y).map((v) => v.toString(16).padStart(2, '0')).join('');
  window.lit = (x0, y0, x1, y1, bg) => {
    const out = {};
    for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) { const c = px(x, y); if (c !== bg) out[x + ',' + y] = c; }
    return out;
  };
  window.fix = (t) => { performance.now = () => t * 1000; };
`;

async function gamePage(s) {
  const p = await s.page();
  // A Friday, so the aurora's Auto setting stays off until a test says Sunday.
  await p.clock.setFixedTime(new Date(2026, 11, 18, 12, 0, 0));
  await p.goto(s.server.url + '/game.html');
  await p.waitForFunction(() => typeof drawOne === 'function' && typeof U === 'number' && mctx);
  await p.evaluate(HELPERS);
  return p;
}

test('effects and sky in Chromium', async (t) => {
  const s = await session(t);
  const p = await gamePage(s);

  await t.test('burning trees and skiers: every dot where the world hash puts it at a fixed clock', async () => {
    const got = await p.evaluate((bg) => {
      s.anim = 1.3;
      clearView(bg);
      treeFire(60, 80, 5, 2);
      const tree = lit(40, 40, 80, 90, bg);
      clearView(bg);
      burnFx(60, 80, 9);
      const body = lit(40, 40, 80, 90, bg);
      clearView(bg);
      treeFire(60, 80, 5, 5);
      const low = lit(40, 40, 80, 90, bg);
      return { tree, body, low, hashes: (() => {
        const f = Math.floor(8 * 1.3);
        const h = [];
        for (let k = 0; k < 44; k++) h.push([hash(k, f, 5), hash(k, f + 31, 5), hash(k, f, 9), hash(k, f + 31, 9)]);
        return { f, h, t3: hash(f, 3, 5), t5: hash(f, 5, 5), b3: hash(f, 3, 9) };
      })() };
    }, BG);
    const { h, t3, t5, b3 } = got.hashes;
    const want = (height) => {
      const m = {};
      for (let k = 0; k < 44; k++) {
        const rise = Math.floor(Math.pow(h[k][0], 1.3) * height);
        m[(60 - 6 + Math.floor(13 * h[k][1])) + ',' + (80 - 3 - rise)] = FLC[Math.min(5, Math.floor(6.5 * Math.min(0.99, rise / height)))];
      }
      m[(58) + ',' + (80 - height - 2 - 2 * Math.floor(3 * t3))] = FLC[3];
      m[(62) + ',' + (Math.round(80 - 0.7 * height) - 2 * Math.floor(3 * t5))] = FLC[4];
      return m;
    };
    assert.deepEqual(got.tree, want(22));
    assert.deepEqual(got.low, want(13), 'after 4.5 s the flames are 13 high');
    const body = {};
    for (let k = 0; k < 22; k++) {
      const rise = Math.floor(22 * h[k][2] * h[k][2]);
      body[(55 + Math.floor(10 * h[k][3])) + ',' + (78 - rise)] = FLC[Math.min(5, Math.floor(6.5 * Math.min(0.99, rise / 22)))];
    }
    body['59,' + (56 - 2 * Math.floor(3 * b3))] = FLC[3];
    assert.deepEqual(got.body, body);
  });

  await t.test('fire breath takes its colour from its age', async () => {
    const got = await p.evaluate((bg) => {
      clearView(bg);
      s.anim = 0;
      s.fl = [0.1, 0.2, 0.4].map((a, i) => ({ x: 20 + 10 * i, y: 50, h: 5, a, m: 1, ph: 0 }));
      drawFlames(0, 0);
      const out = s.fl.map((f, i) => px(20 + 10 * i + Math.round(3 * f.a * Math.sin(14 * f.a)), 45));
      s.fl = [];
      return out;
    }, BG);
    assert.deepEqual(got, [FLC[0], FLC[1], FLC[2]]);
  });

  await t.test('a size-2 ring at its last frame: radius 30, 80 of its 120 points', async () => {
    const got = await p.evaluate((bg) => {
      clearView(bg);
      Object.assign(s, { gf: [], smk: [], fx: [], flash: null, wd: [], heli: null, rsc: null });
      s.rings = [{ x: 100, y: 90, h: 10, age: 0.2999, size: 2 }];
      drawGrenFx(0, 0);
      s.rings = [];
      return lit(60, 40, 140, 120, bg);
    }, BG);
    const want = {};
    for (let i = 0; i < 120; i++) {
      if (i % 3 === 2) continue;
      const a = (6.2832 * i) / 120;
      want[(100 + Math.round(Math.cos(a) * 30)) + ',' + (80 + Math.round(Math.sin(a) * 21))] = '#dfe8f6';
    }
    assert.deepEqual(got, want);
    const xs = Object.keys(got).map((k) => +k.split(',')[0]);
    assert.deepEqual([Math.min(...xs), Math.max(...xs)], [70, 130]);
  });

  await t.test('lightning: the flash dips and the bolt hides between 120 and 180 ms', async () => {
    const got = await p.evaluate(() => {
      RAIN = true;
      if (typeof TH === 'undefined') window.TH = { next: 30, since: 9, bolt: null, snd: 0 };
      const flash = [0.05, 0.1, 0.15, 0.35, 0.6].map((t) => {
        clearView('#000000');
        TH.since = t;
        drawFlash(0, 0);
        return rgb(5, 5)[0];
      });
      TH.bolt = { x: 100, y: 120, seed: 77, craft: { x: 100, y: 120, z: 38 } };
      const bolt = [0.1, 0.15, 0.25, 0.31].map((t) => {
        clearView('#000000');
        TH.since = t;
        drawBolt(0, 0);
        return px(100, 82);
      });
      TH.bolt = null;
      TH.since = 9;
      RAIN = false;
      return { flash, bolt };
    });
    assert.deepEqual(got.flash.map((v) => Math.round((v / 235) * 100) / 100), [0.6, 0.12, 0.5, 0.14, 0]);
    assert.deepEqual(got.bolt, ['#ffffff', '#000000', '#ffffff', '#000000']);
  });

  await t.test('rain streaks and fog puffs sit where the clock puts them', async () => {
    const got = await p.evaluate((bg) => {
      const T = 12.5;
      fix(T);
      RAIN = true;
      clearView('#000000');
      drawRain(0, 0);
      const streaks = [0, 1, 2, 3].map((i) => {
        const sp = 150 + 22 * (i % 5);
        const w = (v, m) => ((v % m) + m) % m;
        const x = Math.round(w(37.7 * i + 0.28 * T * sp, W + 30) - 10);
        const y = Math.round(w(91.3 * i + T * sp + 13 * (i % 7), H + 12) - 6);
        return [x, y, rgb(x, y + 1), rgb(x + 1, y + 1)];
      });
      RAIN = false;
      FOG = true;
      clearView('#000000');
      drawFog(0, 0);
      const w = (v, m) => ((v % m) + m) % m;
      const i = 4;
      const r = 22 + 8 * (i % 3);
      const fx = w(((263.7 * i) % 700) + (6 + 1.5 * (i % 3)) * T + r, 700) - r;
      const fy = w(((157.3 * i + ((41 * i * i) % 500)) % 500) + 6 * Math.sin(0.15 * T + i) + r, 500) - r;
      FOG = false;
      return { streaks, fx, fy, r, centre: rgb(Math.round(fx), Math.round(fy)), W, H };
    }, BG);
    for (const [x, y, on, right] of got.streaks) {
      if (x < 1 || x >= got.W - 1 || y < 0 || y >= got.H - 2) continue;
      assert.ok(on[2] > 90, 'a streak at ' + x + ',' + y + ': ' + on);
      assert.ok(right[2] < 40, 'nothing beside it: ' + right);
    }
    if (got.fx > 2 && got.fx < got.W - 2 && got.fy > 2 && got.fy < got.H - 2) {
      assert.ok(got.centre[0] > 180, 'a puff is bright at its middle: ' + got.centre);
    }
  });

  await t.test('night: lit at the player, dark blue at the corners; the aurora only at night', async () => {
    const got = await p.evaluate(() => {
      NIGHT = true;
      s.x = 0;
      s.y = 0;
      const camX = -Math.round(W / 2);
      const camY = -Math.round(H * VF);
      clearView('#ffffff');
      drawNight(camX, camY);
      const at = rgb(Math.round(W / 2), Math.round(H * VF) - 6);
      const corner = rgb(0, H - 1);
      const aur = (night, setting) => {
        NIGHT = night;
        AUR = setting;
        clearView('#000000');
        drawAurora(0, 0);
        return rgb(5, 5)[1];
      };
      fix(3);
      const out = { at, corner, on: aur(true, 'on'), off: aur(true, 'off'), day: aur(false, 'on'), auto: aur(true, 'auto') };
      NIGHT = false;
      AUR = 'auto';
      return out;
    });
    assert.deepEqual(got.at, [255, 255, 255]);
    assert.ok(got.corner[2] > got.corner[0] && got.corner[0] < 0x60, 'dark blue: ' + got.corner);
    assert.ok(got.on > 10, 'the wash shows: ' + got.on);
    assert.equal(got.off, 0);
    assert.equal(got.day, 0, 'never by day');
    assert.equal(got.auto, 0, 'auto: not on a Friday');
    await p.clock.setFixedTime(new Date(2026, 11, 20, 12, 0, 0));
    const sunday = await p.evaluate(() => {
      NIGHT = true;
      AUR = 'auto';
      fix(3);
      clearView('#000000');
      drawAurora(0, 0);
      NIGHT = false;
      return rgb(5, 5)[1];
    });
    assert.ok(sunday > 10, 'auto: on a Sunday');
  });

  await t.test('search lights only at night and above 4 units', async () => {
    const got = await p.evaluate(() => {
      const h = { x: 100, y: 100, z: 38, dir: 1 };
      const one = (night, z) => {
        NIGHT = night;
        h.z = z;
        clearView('#000000');
        drawSearch(h, 0, 0);
        return rgb(107, 65);
      };
      const out = [one(true, 38), one(false, 38), one(true, 4)];
      NIGHT = false;
      return out;
    });
    assert.notDeepEqual(got[0], [0, 0, 0], 'the lamp');
    assert.deepEqual(got[1], [0, 0, 0]);
    assert.deepEqual(got[2], [0, 0, 0]);
  });

  await t.test('the four layers come in the order fog, rain, night, aurora', async () => {
    const order = await p.evaluate(() => {
      const seen = [];
      for (const n of ['drawFog', 'drawRain', 'drawNight', 'drawAurora']) {
        const f = window[n];
        window[n] = (...a) => {
          seen.push(n);
          return f(...a);
        };
      }
      FOG = RAIN = NIGHT = true;
      AUR = 'on';
      drawOne();
      FOG = RAIN = NIGHT = false;
      return seen;
    });
    assert.deepEqual(order, ['drawFog', 'drawRain', 'drawNight', 'drawAurora']);
    assert.deepEqual(p.errors || [], []);
  });
});
