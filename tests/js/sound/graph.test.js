'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { game, startRun, reaches, near } = require('./helpers.js');

const only = (nodes, kind) => nodes.filter((n) => n.kind === kind);

test('the first action builds one graph with the drawn topology and values', () => {
  const g = game({}, { store: { 'dozizoza-vsfx': '0.3', 'dozizoza-vmus': '0.7' } });
  assert.equal(g.audio.contexts.length, 0, 'no context before a user action');
  const ctx = startRun(g);
  g.win.eval('initAudio(); initAudio();');
  assert.equal(g.audio.contexts.length, 1);
  assert.equal(ctx.options.sampleRate, 48000);
  const [master, sgain, mgain, swishGain, auGain, NB] = g.win.eval('[master, sgain, mgain, swishGain, auGain, NB]');

  assert.equal(master.gain.value, 1.6);
  const lp = master.outs[0];
  assert.deepEqual([lp.kind, lp.type, lp.frequency.value, lp.Q.value], ['biquad', 'lowpass', 6000, 0.4]);
  const comp = lp.outs.find((n) => n.kind === 'compressor');
  assert.deepEqual(['threshold', 'knee', 'ratio', 'attack', 'release'].map((k) => comp[k].value), [-16, 20, 3.5, 0.008, 0.25]);
  assert.ok(comp.outs.length === 1 && comp.outs[0] === ctx.destination);
  const hp = lp.outs.find((n) => n.kind === 'biquad');
  assert.deepEqual([hp.type, hp.frequency.value], ['highpass', 160]);
  const conv = hp.outs[0];
  const wet = conv.outs[0];
  assert.equal(conv.kind, 'convolver');
  assert.equal(wet.gain.value, 0.28);
  assert.ok(wet.outs.length === 1 && wet.outs[0] === comp);

  const imp = conv.buffer;
  assert.equal(imp.numberOfChannels, 2);
  assert.equal(imp.length, Math.floor(1.5 * 48000));
  const d = imp.getChannelData(0);
  assert.equal(d[0], 0, 'fades in from silence');
  assert.ok(Math.abs(d[imp.length - 1]) < 1e-6, 'decays to nothing');
  const peak = (a, b) => Math.max(...Array.from(d.subarray(a, b), Math.abs));
  assert.ok(peak(1000, 3000) > 10 * peak(60000, 70000), 'loud early, quiet late');
  assert.notDeepEqual(Array.from(imp.getChannelData(1).subarray(0, 50)), Array.from(d.subarray(0, 50)));

  assert.equal(sgain.gain.value, 0.3);
  assert.equal(mgain.gain.value, 0.7);
  assert.ok(sgain.outs[0] === master && mgain.outs[0] === master);
  assert.deepEqual([NB.numberOfChannels, NB.length], [1, 96000]);
  const nb = NB.getChannelData(0);
  assert.ok(nb.every((x) => x >= -1 && x <= 1) && Math.min(...nb.subarray(0, 5000)) < -0.99);

  // The swish runs from the start, silent.
  const swish = only(ctx.nodes, 'buffer').find((n) => n.buffer === NB && n.loop);
  const bp = swish.outs[0];
  assert.deepEqual([bp.type, bp.frequency.value, bp.Q.value], ['bandpass', 900, 0.6]);
  assert.ok(bp.outs[0] === swishGain);
  assert.equal(swishGain.gain.value, 0);
  assert.ok(swishGain.outs[0] === sgain);
  assert.equal(swish.startAt, 0);
});

test('the aurora drone: twelve sines at ±5 cents, each breathing on its own LFO', () => {
  const g = game();
  const ctx = startRun(g);
  const auGain = g.win.eval('auGain');
  const lp = auGain.ins[0];
  assert.deepEqual([lp.type, lp.frequency.value, lp.Q.value], ['lowpass', 1200, 0.2]);
  assert.equal(auGain.gain.value, 0);
  const partials = [[110, 0.5], [220, 0.45], [277.18, 0.35], [329.63, 0.35], [440, 0.2], [554.37, 0.1]];
  const oscs = lp.ins.map((g1) => ({ gain: g1, osc: g1.ins[0], lfo: g1.gain.mods[0].ins[0], depth: g1.gain.mods[0] }));
  assert.equal(oscs.length, 12);
  const got = oscs.map((o) => [o.osc.type, o.osc.frequency.value, o.osc.detune.value, o.gain.gain.value,
    o.lfo.type, +o.lfo.frequency.value.toFixed(6), +o.depth.gain.value.toFixed(6), o.osc.startAt, o.lfo.startAt]);
  const want = [];
  partials.forEach(([f, v], i) => {
    for (const c of [-5, 5]) {
      want.push(['sine', f, c, v * 0.5, 'sine', +(0.07 + 0.043 * i + (c > 0 ? 0.03 : 0)).toFixed(6), +(v * 0.45).toFixed(6), 0, 0]);
    }
  });
  assert.deepEqual(got, want);
  assert.ok(reaches(auGain, ctx.destination));
});

test('a failed build leaves no context and the next action tries again', () => {
  // Both the 48 kHz request and the plain one throw.
  const g = game({ throws: 2 });
  startRun(g);
  assert.ok(g.win.eval('AC') === null);
  assert.equal(g.win.eval('sfx("hop"); tone(300, 300, .1, "sine", .2); 1'), 1, 'voices are quiet without a context');
  g.win.eval('initAudio()');
  assert.equal(g.audio.contexts.length, 1);
  assert.ok(g.win.eval('AC') === g.audio.ctx());

  const h = game({ failBuild: true });
  startRun(h);
  assert.ok(h.win.eval('AC') === null);
  assert.equal(h.audio.ctx().state, 'closed', 'the half-built context is closed');
  assert.ok(h.win.eval('master') === null);
});

test('a refused 48 kHz request falls back to the default rate', () => {
  const g = game({ refuseRate: true, defaultRate: 44100 });
  const ctx = startRun(g);
  assert.ok(ctx.options === undefined);
  assert.equal(g.win.eval('AC.sampleRate'), 44100);
  assert.equal(g.win.eval('master.outs[0].outs[1].outs[0].buffer.length'), Math.floor(1.5 * 44100));
  assert.ok(near(g.win.eval('NB.duration'), 2));
});
