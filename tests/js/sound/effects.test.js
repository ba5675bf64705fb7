'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { game, startRun, created, voices } = require('./helpers.js');

const r4 = (x) => Math.round(x * 1e4) / 1e4;

// A running game at a known audio time, the effects bus and the music bus.
function ready(run = true) {
  const g = game();
  if (run) startRun(g);
  else g.win.eval('initAudio()');
  g.advance(1234);
  return { g, now: g.audio.ctx().currentTime, sgain: g.win.eval('sgain') };
}

// A voice read back from its automation: what the table of effects lists.
function describe(v, now) {
  const ev = v.env;
  const t = ev[0].time;
  if (v.kind === 'tone') {
    const [set, ramp] = v.freq;
    return ['tone', v.type, set.value, ramp.value, r4(ramp.time - t), ev[1].value, r4(t - now)];
  }
  return ['noise', v.filter.type, v.filter.frequency.value, r4(ev[2].time - t), ev[1].value, r4(t - now)];
}

const T = (f1, f2, dur, wave, peak, delay = 0) => ['tone', wave, f1, f2, dur, peak, delay];
const N = (dur, type, freq, peak, delay = 0) => ['noise', type, freq, dur, peak, delay];
const steady = (fs, dur, wave, peak, gap) => fs.map((f, i) => T(f, f, dur, wave, peak, r4(gap * i)));

const TABLE = {
  crash: [N(0.35, 'lowpass', 700, 0.9), T(140, 40, 0.3, 'square', 0.35)],
  jump: [N(0.4, 'bandpass', 2500, 0.35), T(300, 700, 0.25, 'sine', 0.2)],
  yelp: [T(900, 1500, 0.12, 'triangle', 0.25), T(1300, 700, 0.14, 'triangle', 0.22, 0.1)],
  land: [N(0.15, 'lowpass', 500, 0.5), T(120, 60, 0.15, 'sine', 0.4)],
  flip: steady([523, 659, 784, 1047], 0.18, 'triangle', 0.3, 0.08),
  bell: [T(1760, 1740, 0.35, 'sine', 0.16), T(2637, 2600, 0.3, 'sine', 0.1), T(3520, 3480, 0.18, 'sine', 0.05, 0.01)],
  pick: [N(0.12, 'bandpass', 1800, 0.3), T(230, 150, 0.1, 'sine', 0.25)],
  bump: [N(0.1, 'lowpass', 900, 0.3), T(200, 120, 0.1, 'sine', 0.25)],
  hop: [T(330, 620, 0.09, 'square', 0.14)],
  ach: steady([784, 988, 1175, 1568], 0.14, 'square', 0.12, 0.07),
  rumble: [N(1.4, 'lowpass', 180, 0.9), T(55, 32, 1.4, 'sawtooth', 0.28), T(80, 40, 1.2, 'square', 0.12)],
  alarm: Array.from({ length: 10 }, (_, i) => T(i % 2 ? 740 : 988, i % 2 ? 740 : 988, 0.22, 'square', 0.2, r4(0.24 * i))),
  heli: Array.from({ length: 14 }, (_, i) => [N(0.07, 'lowpass', 320, 0.3, r4(0.13 * i)),
    T(75, 55, 0.08, 'square', 0.1, r4(0.13 * i))]).flat(),
  thunder: [N(0.2, 'lowpass', 900, 1), N(1.2, 'lowpass', 380, 1.2, 0.12), N(2.4, 'lowpass', 190, 1.2, 0.4),
    N(1.8, 'lowpass', 120, 1, 1.3), N(2, 'lowpass', 85, 0.9, 2), T(66, 32, 2, 'sine', 0.65, 0.3),
    T(44, 26, 2.4, 'sine', 0.7, 1.1)],
  boom: [N(0.25, 'lowpass', 1400, 0.9), N(1.3, 'lowpass', 160, 1, 0.05), T(95, 28, 0.7, 'sawtooth', 0.45)],
  throw: [T(520, 240, 0.14, 'triangle', 0.25), N(0.08, 'bandpass', 2200, 0.2)],
};

test('every named effect plays the voices of its table row into the effects bus', () => {
  const { g, now, sgain } = ready();
  assert.deepEqual(Object.keys(g.win.eval('SFX')).sort(), Object.keys(TABLE).concat('rumbleAt').sort());
  for (const [name, want] of Object.entries(TABLE)) {
    const vs = voices(created(g, () => g.win.eval('sfx(' + JSON.stringify(name) + ')')));
    const sort = (a) => a.map((x) => JSON.stringify(x)).sort();
    assert.deepEqual(sort(vs.map((v) => describe(v, now))), sort(want), name);
    assert.ok(vs.every((v) => v.dest === sgain), name + ' goes into the effects bus');
  }
});

test('tone: the envelope and the sweep as scheduled in audio time', () => {
  const { g, now } = ready();
  const cases = [
    // f1, f2, duration, delay: a short tone peaks at a third of its length; a
    // target under 20 Hz glides to 20 Hz.
    { args: [440, 880, 0.012, 0], peakAt: 0.004, to: 880 },
    { args: [440, 880, 0.5, 0.25], peakAt: 0.006, to: 880 },
    { args: [60, 5, 0.3, 0], peakAt: 0.006, to: 20 },
  ];
  for (const c of cases) {
    const [f1, f2, dur, delay] = c.args;
    const [v] = voices(created(g, () => g.win.eval(`tone(${f1}, ${f2}, ${dur}, "sine", .3, ${delay})`)));
    const t = now + delay;
    assert.deepEqual(v.freq.map((e) => [e.type, e.value, r4(e.time - t)]), [['set', f1, 0], ['exp', c.to, dur]]);
    assert.deepEqual(v.env.map((e) => [e.type, e.value, r4(e.time - t)]),
      [['set', 0.0001, 0], ['linear', 0.3, c.peakAt], ['exp', 0.001, dur], ['linear', 0, r4(dur + 0.012)]]);
    assert.deepEqual([r4(v.start - t), r4(v.stop - t)], [0, r4(dur + 0.02)]);
  }
});

test('noise: a looped burst of the shared buffer from a random place in its first second', () => {
  const { g, now } = ready();
  const NB = g.win.eval('NB');
  const offsets = [];
  for (const [dur, type] of [[0.08, undefined], [1.2, 'highpass']]) {
    const [v] = voices(created(g, () => g.win.eval(`noise(${dur}, 1500, .4${type ? ', "' + type + '", .5' : ''})`)));
    const t = now + (type ? 0.5 : 0);
    assert.ok(v.src.buffer === NB && v.src.loop);
    assert.equal(v.filter.type, type || 'lowpass');
    assert.equal(v.filter.frequency.value, 1500);
    assert.deepEqual(v.env.map((e) => [e.type, e.value, r4(e.time - t)]),
      [['set', 0.0001, 0], ['linear', 0.4, r4(Math.min(0.03, dur / 4))], ['exp', 0.0005, dur], ['linear', 0, r4(dur + 0.03)]]);
    assert.equal(r4(v.start - t), 0);
    assert.equal(r4(v.stop - t), r4(dur + 0.05));
    offsets.push(v.src.offset);
  }
  assert.ok(offsets.every((o) => o >= 0 && o < 1) && offsets[0] !== offsets[1]);
});

test('avBoom: three voices through a 320 Hz low-pass into the music bus, let go 1.4 s after it sounds', () => {
  const { g, now, sgain } = ready(false);
  const nodes = created(g, () => g.win.eval('SFX.rumbleAt(61.74, .1)'));
  const out = nodes[0];
  assert.equal(out.gain.value, 0.5);
  assert.ok(out.outs[0] === sgain, 'into the effects bus while the music bus does not exist');
  const lp = out.ins[0];
  assert.deepEqual([lp.type, lp.frequency.value, lp.Q.value], ['lowpass', 320, 0.7]);
  const t = now + 0.1;
  const env = (gn) => gn.gain.events.map((e) => [e.type, e.value, r4(e.time - t)]);
  const shape = (p, a, e) => [['set', 0.0001, 0], ['linear', p, a], ['exp', 0.001, e], ['linear', 0, r4(e + 0.02)]];
  const srcs = nodes.filter((n) => n.kind === 'oscillator' || n.kind === 'buffer');
  const sine = srcs.find((n) => n.type === 'sine');
  const tri = srcs.find((n) => n.type === 'triangle');
  const rumble = srcs.find((n) => n.kind === 'buffer');
  assert.deepEqual(sine.frequency.events.map((e) => [e.type, r4(e.value), r4(e.time - t)]), [['set', 61.74, 0], ['exp', r4(0.8 * 61.74), 0.6]]);
  assert.deepEqual(env(sine.outs[0]), shape(0.9, 0.008, 0.9));
  assert.equal(r4(sine.stopAt - t), 0.95);
  assert.equal(tri.frequency.events[0].value, 2 * 61.74);
  assert.deepEqual(env(tri.outs[0]), shape(0.22, 0.01, 0.45));
  assert.equal(r4(tri.stopAt - t), 0.5);
  const nf = rumble.outs[0];
  assert.deepEqual([nf.type, nf.frequency.value, rumble.loop], ['lowpass', 140, true]);
  assert.deepEqual(env(nf.outs[0]), shape(0.8, 0.04, 1.1));
  assert.equal(r4(rumble.stopAt - t), 1.15);
  for (const v of [sine, tri, nf]) assert.ok(v.outs[0].outs[0] === lp);

  g.advance(1499);
  assert.equal(out.disconnected || 0, 0);
  g.advance(2);
  assert.equal(out.disconnected, 1);

  g.win.eval('startMusic()');
  const later = created(g, () => g.win.eval('avBoom(49, 0)'));
  assert.ok(later[0].outs[0] === g.win.eval('mus'), 'into the music bus once it exists');
});
