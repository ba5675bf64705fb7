'use strict';
// The game's sound in Chromium: effects rendered offline through the game's
// own graph, and the real tracks' loop points, themes and element fallback.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { session, contentFiles } = require('./harness/browser.js');

const built = process.env.KEZO_BUILD_DIR && fs.existsSync(path.join(process.env.KEZO_BUILD_DIR, 'content', 'fresh_powder_avalanche.wav'));

// A 16-bit stereo 48 kHz file of `loop` seconds behind a lead-in that repeats
// the loop's last `lead` seconds.
function loopWav(loop, lead) {
  const rate = 48000;
  const n = Math.round(loop * rate);
  const l = Math.round(lead * rate);
  const sample = (i) => Math.round(12000 * Math.sin((2 * Math.PI * 220 * i) / rate) * (0.5 + 0.5 * (i / n)));
  const frames = l + n;
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + frames * 4, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(2, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28);
  b.writeUInt16LE(4, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(frames * 4, 40);
  for (let f = 0; f < frames; f++) {
    const v = sample(f < l ? n - l + f : f - l);
    b.writeInt16LE(v, 44 + f * 4);
    b.writeInt16LE(v, 46 + f * 4);
  }
  return b;
}

// Renders `code` offline through a graph the game builds afresh: dry at
// `master` or through the whole chain. Returns the peak, the time of the last
// sample above `floor` (-80 dB), the level between times and zero-crossing rates.
// The timers `code` sets (a boom lets its output go 1.4 s after it sounds)
// count real time, which a context that plays keeps pace with; an offline
// render runs as fast as the machine lets it, slower than that when it is
// loaded. They are held until the render has ended, where a playing context
// would be past them.
async function render(p, code, { sec, dry = true, windows = [], levels = [], floor = 1e-4 }) {
  return p.evaluate(async ({ code, sec, dry, windows, levels, floor }) => {
    const rate = 48000;
    const off = new OfflineAudioContext(2, Math.ceil(sec * rate), rate);
    const keep = [AC, master, sgain, mgain, NB, swishGain, swishFilt, auGain, mus];
    buildGraph(off);
    AC = off;
    mus = null;
    if (dry) {
      master.disconnect();
      master.connect(off.destination);
    }
    const held = [];
    const setTimer = window.setTimeout;
    window.setTimeout = (fn, ms, ...args) => {
      held.push([ms || 0, held.length, () => fn(...args)]);
      return 0;
    };
    try {
      (0, eval)(code);
    } finally {
      AC = keep[0];
      window.setTimeout = setTimer;
    }
    const out = await off.startRendering();
    held.sort((a, b) => a[0] - b[0] || a[1] - b[1]).forEach(([, , run]) => run());
    [AC, master, sgain, mgain, NB, swishGain, swishFilt, auGain, mus] = keep;
    const d = out.getChannelData(0);
    let peak = 0;
    let last = 0;
    for (let c = 0; c < 2; c++) {
      const x = out.getChannelData(c);
      for (let i = 0; i < x.length; i++) {
        const a = Math.abs(x[i]);
        if (a > peak) peak = a;
        if (a > floor && i > last) last = i;
      }
    }
    const zc = ([a, b]) => {
      let n = 0;
      for (let i = Math.round(a * rate) + 1; i < Math.round(b * rate); i++) if ((d[i - 1] < 0) !== (d[i] < 0)) n++;
      return n / 2 / (b - a);
    };
    const rms = ([a, b]) => {
      let s = 0;
      const i0 = Math.round(a * rate);
      const i1 = Math.round(b * rate);
      for (let i = i0; i < i1; i++) s += d[i] * d[i];
      return Math.sqrt(s / (i1 - i0));
    };
    return { peak, end: last / rate, hz: windows.map(zc), rms: levels.map(rms) };
  }, { code, sec, dry, windows, levels, floor });
}

const within = (x, lo, hi, what) => assert.ok(x >= lo && x <= hi, what + ': ' + x + ' not in ' + lo + '..' + hi);

test('sound in Chromium', async (t) => {
  const fixture = loopWav(2.5, 1.5);
  const files = contentFiles();
  files.set('/fixture_loop.wav', () => fixture);
  const { server, page } = await session(t, { files });
  const open = async (init) => {
    const p = await page();
    await p.addInitScript(() => localStorage.setItem('dozizoza-name', 'Kim'));
    if (init) await p.addInitScript(init);
    await p.goto(server.url + '/game.html');
    await p.waitForFunction(() => typeof frame === 'function');
    // Nobody skis in these tests: the run stays as it started.
    await p.evaluate(() => { window.update = () => {}; });
    return p;
  };

  await t.test('effects taken dry at the master have the table\'s levels, lengths and pitches', async () => {
    const p = await open();
    const gain = 0.5 * 1.6; // default effect volume times the master gain
    const hop = await render(p, 'sfx("hop")', { sec: 0.3, windows: [[0.005, 0.025], [0.065, 0.085]] });
    within(hop.peak, 0.14 * gain * 0.85, 0.14 * gain * 1.15, 'hop peak');
    within(hop.end, 0.085, 0.105, 'hop length');
    const f = (x) => 330 * Math.pow(620 / 330, x / 0.09);
    within(hop.hz[0], f(0.015) * 0.9, f(0.015) * 1.1, 'hop pitch early');
    within(hop.hz[1], f(0.075) * 0.9, f(0.075) * 1.1, 'hop pitch late');

    const alarm = await render(p, 'sfx("alarm")', { sec: 2.6, windows: [[0.03, 0.2], [0.27, 0.44]] });
    within(alarm.peak, 0.2 * gain * 0.85, 0.2 * gain * 1.15, 'alarm peak');
    within(alarm.end, 2.37, 2.4, 'alarm length');
    within(alarm.hz[0], 988 * 0.97, 988 * 1.03, 'alarm high note');
    within(alarm.hz[1], 740 * 0.97, 740 * 1.03, 'alarm low note');

    const bell = await render(p, 'sfx("bell")', { sec: 0.6 });
    within(bell.peak, 0.16 * gain, 0.31 * gain * 1.1, 'bell peak');
    within(bell.end, 0.34, 0.37, 'bell length');

    const boom = await render(p, 'SFX.rumbleAt(61.74, 0)', { sec: 1.6, windows: [[0.6, 0.9]] });
    within(boom.peak, 0.9 * 0.5 * gain * 0.6, (0.9 + 0.22 + 0.8) * 0.5 * gain, 'boom peak');
    within(boom.end, 0.9, 1.16, 'boom length');

    const crash = await render(p, 'sfx("crash")', { sec: 0.8 });
    within(crash.peak, 0.35 * gain * 0.8, (0.9 + 0.35) * gain, 'crash peak');
    within(crash.end, 0.33, 0.39, 'crash length');
    assert.deepEqual(p.errors || [], []);
  });

  await t.test('through the whole graph: no clipping and a reverb tail of about 1.5 s', async () => {
    const p = await open();
    const loud = await render(p, 'sfx("crash"); sfx("boom"); sfx("thunder")', { sec: 5, dry: false });
    assert.ok(loud.peak < 1, 'peak ' + loud.peak);
    // The tail's last trace, far below hearing, marks the impulse's end.
    const wet = await render(p, 'sfx("bell")', { sec: 3, dry: false, levels: [[2.5, 3]], floor: 1e-9 });
    const dry = await render(p, 'sfx("bell")', { sec: 3, floor: 1e-9 });
    within(wet.end - dry.end, 1.35, 1.55, 'tail after the dry sound');
    assert.ok(wet.rms[0] < 1e-5, 'silent once the tail is over');
  });

  await t.test('the real tracks loop on the file\'s frames at 48 kHz', { skip: !built && 'needs the built tracks' }, async () => {
    const p = await open();
    await p.click('#go');
    await p.waitForFunction(() => TR.calm.src && TR.av.buf, null, { timeout: 120000 });
    await p.evaluate(() => { s.av = { y: s.y - 1e5, t: 0 }; });
    await p.waitForFunction(() => TR.av.src);
    const got = await p.evaluate(async () => {
      const out = {};
      for (const k of ['calm', 'av']) {
        const tr = TR[k];
        const b = tr.buf;
        const rate = b.sampleRate;
        const ls = Math.round(tr.src.loopStart * rate);
        const le = Math.round(tr.src.loopEnd * rate);
        const n = 4800;
        const off = new OfflineAudioContext(2, 2 * n, rate);
        const src = off.createBufferSource();
        Object.assign(src, { buffer: b, loop: true, loopStart: tr.src.loopStart, loopEnd: tr.src.loopEnd });
        src.connect(off.destination);
        src.start(0, (le - n) / rate);
        const r = await off.startRendering();
        let diff = 0;
        let shifted = 0;
        for (let c = 0; c < 2; c++) {
          const want = b.getChannelData(c);
          const x = r.getChannelData(c);
          for (let i = 0; i < n; i++) {
            diff = Math.max(diff, Math.abs(x[i] - want[le - n + i]), Math.abs(x[n + i] - want[ls + i]));
            shifted = Math.max(shifted, Math.abs(x[n + i] - want[ls + i + 1]));
          }
        }
        out[k] = { rate, frames: b.length, ls, le, exact: [tr.src.loopStart * rate, tr.src.loopEnd * rate], diff, shifted };
      }
      return out;
    });
    assert.deepEqual([got.calm.rate, got.calm.frames, got.calm.ls, got.calm.le], [48000, 8928000, 288000, 8928000]);
    assert.deepEqual([got.av.rate, got.av.frames, got.av.ls, got.av.le], [48000, 5530880, 288000, 5530880]);
    for (const k of ['calm', 'av']) {
      for (const x of got[k].exact) assert.ok(Math.abs(x - Math.round(x)) < 1e-6, k + ' loop point on a whole frame: ' + x);
      assert.ok(got[k].diff < 1e-4, k + ' render matches the file across the loop end: ' + got[k].diff);
      assert.ok(got[k].shifted > 1e-3, k + ' a frame off would show');
    }
  });

  await t.test('themes switch with a real context, and the chase is not silent', { skip: !built && 'needs the built tracks' }, async () => {
    const p = await open();
    await p.click('#go');
    await p.waitForFunction(() => TR.calm.src && TR.av.buf, null, { timeout: 120000 });
    await p.evaluate(() => {
      window.__an = AC.createAnalyser();
      mus.connect(window.__an);
      window.__loud = () => {
        const x = new Float32Array(2048);
        window.__an.getFloatTimeDomainData(x);
        return Math.max(...x.map(Math.abs));
      };
    });
    assert.equal(await p.evaluate(() => AC.state), 'running');
    await p.evaluate(() => { s.inv = 10; });
    await p.waitForFunction(() => mTheme === 'chase' && window.__loud() > 0.01, null, { timeout: 120000 });
    await p.evaluate(() => { s.inv = 0; });
    await p.waitForFunction(() => mTheme === 'calm' && TR.calm.on);
    await p.evaluate(() => { s.av = { y: s.y - 1e5, t: 0 }; });
    await p.waitForFunction(() => mTheme === 'av' && avTrackPos() !== null && window.__loud() > 0.001, null, { timeout: 120000 });
    assert.equal(await p.evaluate(() => TR.calm.on), false);
    assert.deepEqual(p.errors || [], []);
  });

  await t.test('with decoding failing, the elements play a fixture loop and hand over', async () => {
    const p = await open(() => {
      AudioContext.prototype.decodeAudioData = function decodeAudioData() {
        return Promise.reject(new DOMException('made to fail', 'EncodingError'));
      };
    });
    await p.evaluate(() => {
      TR.calm.file = 'fixture_loop.wav';
      TR.calm.D = 2.5;
    });
    await p.click('#go');
    await p.waitForFunction(() => TR.calm.els);
    await p.evaluate(() => {
      const tr = TR.calm;
      window.__seen = { hand: 0, ei: tr.ei, L: [tr.L, tr.L], S: [tr.S, tr.S], phases: [] };
      setInterval(() => {
        const w = window.__seen;
        if (tr.ei !== w.ei) {
          w.hand++;
          w.ei = tr.ei;
        }
        w.L = [Math.min(w.L[0], tr.L), Math.max(w.L[1], tr.L)];
        w.S = [Math.min(w.S[0], tr.S), Math.max(w.S[1], tr.S)];
        if (w.phases[w.phases.length - 1] !== tr.ph) w.phases.push(tr.ph);
      }, 10);
    });
    await p.waitForFunction(() => window.__seen.hand >= 2, null, { timeout: 60000 });
    const seen = await p.evaluate(() => Object.assign(window.__seen, { buf: TR.calm.buf, vol: TR.calm.el.volume }));
    assert.equal(seen.buf, null);
    assert.ok(seen.L[0] >= 0 && seen.L[1] <= 0.25, 'L ' + seen.L);
    assert.ok(seen.S[0] >= 0 && seen.S[1] <= 0.2, 'S ' + seen.S);
    assert.ok(seen.phases.includes(1) && seen.phases.includes(2), 'aligned and cross-faded: ' + seen.phases);
    assert.ok(seen.vol > 0.05, 'the sounding element is heard: ' + seen.vol);
    assert.deepEqual(p.errors || [], []);
  });
});
