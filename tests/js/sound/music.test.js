'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { game, startRun, created, loadTracks, answerFetches, answerDecodes, settle } = require('./helpers.js');

const r4 = (x) => Math.round(x * 1e4) / 1e4;
const STEP = 60 / 172 / 4;
const AV_D = 5242880 / 48000;

// A run whose two tracks have been decoded.
async function running() {
  const g = game();
  const ctx = startRun(g);
  await loadTracks(g);
  return { g, ctx, TR: g.win.eval('TR') };
}

const curve = (p, t) => p.curve().map((e) => [e.type, r4(e.value), r4(e.time - t)]);

test('a run starts the calm track at its loop start with the long fade; the bus rises in .4 s', async () => {
  const { g, ctx, TR } = await running();
  const t = ctx.currentTime;
  const calm = TR.calm;
  assert.deepEqual(curve(calm.g.gain, t), [['set', 0, 0], ['linear', 0.15, 2], ['linear', 0.6, 5]]);
  const src = calm.src;
  assert.deepEqual([src.loop, src.loopStart * 48000, src.loopEnd * 48000, src.offset * 48000, src.startAt - t],
    [true, 288000, 8928000, 288000, 0]);
  const mus = g.win.eval('mus');
  assert.ok(calm.g.outs[0] === mus && mus.outs[0] === g.win.eval('mgain'));
  assert.deepEqual(curve(mus.gain, t), [['set', 0, 0], ['linear', 0.55, 0.4]]);
  assert.equal(TR.av.src, null, 'the avalanche track waits for an avalanche');
});

test('a track wanted while decoding starts when decoding ends, with what is left of its fade', async () => {
  for (const [late, want] of [[1500, [['set', 0, 0], ['linear', 0.15, 1.4], ['linear', 0.6, 3.5]]],
    [10000, [['set', 0, 0], ['linear', 0.6, 0.4]]]]) {
    const g = game();
    const ctx = startRun(g);
    await answerFetches(g);
    g.advance(late);
    await answerDecodes(g);
    const calm = g.win.eval('TR.calm');
    assert.ok(calm.src, 'started after ' + late + ' ms');
    assert.deepEqual(curve(calm.g.gain, ctx.currentTime), want, 'after ' + late + ' ms');
    assert.equal(r4(calm.src.offset), 6);
  }
});

test('a failed fetch or decode moves only that track to the element fallback', async () => {
  for (const how of ['network', 'status', 'decode']) {
    const g = game();
    startRun(g);
    await settle();
    for (const f of g.audio.fetches.splice(0)) {
      if (f.url === 'fresh_powder_loop_3min.wav' && how === 'network') f.fail();
      else if (f.url === 'fresh_powder_loop_3min.wav' && how === 'status') f.status(404);
      else {
        const b = new ArrayBuffer(8);
        b.url = f.url;
        f.ok(b);
      }
    }
    await settle();
    const d = g.audio.decodes.find((x) => x.bytes.url === 'fresh_powder_loop_3min.wav');
    if (how === 'decode') d.reject(new Error('EncodingError'));
    await answerDecodes(g);
    const TR = g.win.eval('TR');
    assert.equal(TR.calm.buf, null, how);
    assert.equal(TR.calm.els.length, 2, how);
    assert.deepEqual(JSON.parse(JSON.stringify(TR.calm.els.map((e) => [e.src, e.preload, e.volume]))),
      [['fresh_powder_loop_3min.wav', 'auto', 0], ['fresh_powder_loop_3min.wav', 'auto', 0]]);
    assert.equal(TR.av.els, null, how);
    assert.ok(TR.av.buf, how);
    assert.equal(g.audio.fetches.length, 0, 'each file is asked for once');
    g.win.eval('stopMusic(); startMusic()');
    await settle();
    assert.equal(g.audio.fetches.length, 0);
  }
});

test('invincible during calm: calm fades out, the chase starts at bar 0, ends on a bar line, calm resumes', async () => {
  const { g, ctx, TR } = await running();
  g.advance(7000);
  g.win.eval('s.inv = 10');
  const tPause = ctx.currentTime + 0.025;
  const nodes = created(g, () => g.advance(25));
  const calm = TR.calm;
  assert.deepEqual(curve(calm.g.gain, tPause).slice(1), [['linear', 0, 0.3]]);
  assert.equal(r4(calm.src.stopAt - tPause), 0.32);
  assert.equal(g.win.eval('mTheme'), 'chase');
  const starts = nodes.filter((n) => n.startAt !== undefined).map((n) => n.startAt);
  assert.equal(r4(Math.min(...starts) - tPause), 0.05, 'the first step sounds .05 s after the switch');
  const off = calm.off;
  assert.ok(Math.abs(off - (tPause - calm.t0)) < 1e-9);

  // Ends mid-bar (step 5): the chase plays on to step 15, then calm resumes.
  g.advance(400);
  g.win.eval('s.inv = 0');
  const bar0 = tPause + 0.05;
  let last = 0;
  let resumed = null;
  for (let i = 0; i < 80 && !resumed; i++) {
    const made = created(g, () => g.advance(25));
    // Every step has a closed hat: the last hat is the last step.
    for (const n of made) if (n.kind === 'buffer' && n.buffer !== calm.buf && n.startAt > last) last = n.startAt;
    if (made.some((n) => n.kind === 'buffer' && n.buffer === calm.buf)) resumed = ctx.currentTime;
  }
  assert.ok(resumed, 'calm came back');
  assert.equal(r4(last - bar0), r4(15 * STEP), 'the last chase step is step 15');
  assert.ok(resumed - bar0 <= 16 * STEP && 16 * STEP - (resumed - bar0) <= 0.15 + 0.025 + 1e-9);
  assert.equal(g.win.eval('mTheme'), 'calm');
  assert.equal(r4(calm.src.offset - 6), r4(off), 'calm goes on where it stopped');
  assert.deepEqual(curve(calm.g.gain, calm.src.startAt), [['set', 0, 0], ['linear', 0.6, 0.4]]);
});

test('the avalanche wins over invincibility and starts from its loop start', async () => {
  const { g, ctx, TR } = await running();
  g.advance(3000);
  g.win.eval('s.inv = 10; s.av = { y: -200, t: 0 }');
  g.advance(25);
  assert.equal(g.win.eval('mTheme'), 'av');
  const av = TR.av;
  assert.deepEqual([r4(av.src.offset * 48000), av.src.loopStart * 48000, av.src.loopEnd * 48000], [288000, 288000, 5530880]);
  assert.deepEqual(curve(av.g.gain, av.src.startAt), [['set', 0, 0], ['linear', 0.6, 0.4]]);
  assert.equal(TR.calm.on, false);

  // The avalanche's beat: its loop position on the audio clock.
  g.advance(2500);
  assert.ok(Math.abs(g.win.eval('avTrackPos()') - (ctx.currentTime - av.src.startAt)) < 1e-9);
  g.win.eval('VM = 0');
  assert.equal(g.win.eval('avTrackPos()'), null, 'no position at music volume 0');
  g.win.eval('VM = .5; s.av = null');
  g.advance(25);
  assert.equal(g.win.eval('mTheme'), 'chase');
  assert.equal(g.win.eval('avTrackPos()'), null);
  g.win.eval('s.av = { y: s.y - 1e5, t: 0 }');
  for (let i = 0; i < 70 && g.win.eval('mTheme') !== 'av'; i++) g.advance(25);
  assert.equal(g.win.eval('mTheme'), 'av', 'from the chase at its next bar line');
  assert.equal(r4(av.src.offset * 48000), 288000, 'again from the loop start');
  g.advance(AV_D * 1000 + 1000);
  assert.ok(Math.abs(g.win.eval('avTrackPos()') - (ctx.currentTime - av.src.startAt - AV_D)) < 1e-6, 'wraps at the loop end');
});

test('avTrackPos is null without a context, off its theme, or while the track is not on', async () => {
  const g = game();
  assert.equal(g.win.eval('avTrackPos()'), null);
  startRun(g);
  await loadTracks(g);
  assert.equal(g.win.eval('avTrackPos()'), null, 'calm theme');
  g.win.eval('stopMusic()');
  g.win.eval('mTheme = "av"');
  assert.equal(g.win.eval('avTrackPos()'), null, 'av track not on');
});

// Voices of one step, each as a short name; `mLoop` as given.
function stepVoices(g, st, loop = 0) {
  g.win.eval('mLoop = ' + loop);
  const t = g.audio.ctx().currentTime + 1;
  const nodes = created(g, () => g.win.eval(`playStep(${st}, ${t}, ${STEP})`));
  const names = [];
  for (const n of nodes) {
    if (n.kind === 'oscillator') {
      const gain = n.outs[0].gain.curve();
      const f = r4(n.frequency.events[n.frequency.events.length - 1].value);
      const peak = gain[1].value;
      const at = r4(n.startAt - t);
      if (n.type === 'custom' && peak === 0.11) names.push('lead ' + f + (n.frequency.events[0].value < f ? ' slide' : ''));
      else if (n.type === 'custom' && peak === 0.04) names.push('echo ' + f + ' +' + at / r4(STEP));
      else if (n.type === 'custom' && peak === 0.03) names.push('arp ' + f);
      else if (n.type === 'square') names.push('double ' + f);
      else if (n.type === 'triangle' && peak === 0.22) names.push('bass ' + f);
      else if (n.type === 'sine') names.push('kick ' + r4(gain[1].value));
      else if (n.type === 'triangle') names.push('snare body');
    } else if (n.kind === 'buffer') {
      const f = n.outs[0];
      const ev = f.outs[0].gain.curve();
      const dur = r4(ev[2].time - ev[0].time);
      if (f.type === 'bandpass') names.push('snare noise');
      else if (f.frequency.value === 5000) names.push('cymbal ' + dur);
      else names.push((dur > 0.1 ? 'open hat ' : 'hat ') + ev[1].value);
    }
  }
  return names.sort();
}

test('playStep: lead, echo, bass, arpeggio and drums for a table of steps', async () => {
  const { g } = await running();
  const MF = (m) => r4(440 * Math.pow(2, (m - 69) / 12));
  const cases = [
    // step, loop, voices
    [0, 0, ['arp ' + MF(57 + 12), 'bass ' + MF(45), 'cymbal 0.6', 'echo ' + MF(69) + ' +3', 'hat 0.07', 'kick 0.77', 'lead ' + MF(69) + ' slide']],
    [1, 0, ['arp ' + MF(60 + 12), 'bass ' + MF(45), 'hat 0.04']],
    [4, 0, ['arp ' + MF(64 + 12), 'bass ' + MF(45), 'echo ' + MF(72) + ' +3', 'hat 0.07', 'kick 0.77', 'lead ' + MF(72) + ' slide', 'snare body', 'snare noise']],
    [6, 0, ['arp ' + MF(64 + 12), 'bass ' + MF(45), 'echo ' + MF(69) + ' +3', 'hat 0.07', 'lead ' + MF(69) + ' slide', 'open hat 0.08']],
    [14, 0, ['arp ' + MF(64 + 12), 'bass ' + MF(45 + 7), 'echo ' + MF(76) + ' +3', 'hat 0.07', 'kick 0.77', 'lead ' + MF(76) + ' slide', 'open hat 0.08']],
    [2 * 16 + 2, 1, ['arp ' + MF(62 + 12), 'bass ' + MF(43 + 12), 'double ' + MF(79 + 12), 'echo ' + MF(79) + ' +3', 'hat 0.07', 'lead ' + MF(79) + ' slide']],
    [4 * 16, 0, ['arp ' + MF(53 + 12), 'bass ' + MF(41), 'cymbal 0.6', 'echo ' + MF(77) + ' +3', 'hat 0.07', 'kick 0.77', 'lead ' + MF(77) + ' slide']],
    [7 * 16 + 13, 0, ['arp ' + MF(56 + 12), 'bass ' + MF(40 + 12), 'hat 0.04', 'snare body', 'snare noise']],
    [6 * 16 + 13, 0, ['arp ' + MF(56 + 12), 'bass ' + MF(40 + 12), 'hat 0.04']],
  ];
  for (const [st, loop, want] of cases) assert.deepEqual(stepVoices(g, st, loop), want.sort(), 'step ' + st + ' loop ' + loop);
});

test('odd chase loops add the octave double; the sequencer counts loops after step 127', async () => {
  const { g } = await running();
  g.win.eval('s.inv = 10');
  const doubles = [];
  for (let i = 0; i < 2 * 128 * STEP * 40 + 40; i++) {
    const loop = g.win.eval('mLoop');
    const made = created(g, () => g.advance(25));
    if (g.win.eval('mLoop') === loop) doubles.push([loop, made.filter((n) => n.type === 'square' && n.frequency.last('set')).length]);
  }
  const by = (l) => doubles.filter(([x]) => x === l).reduce((a, [, n]) => a + n, 0);
  assert.equal(by(0), 0, 'the first loop has no double');
  assert.ok(by(1) > 40, 'the second loop has them');
});

test('stopMusic fades the bus in .3 s and stops the scheduler; the next run starts calm from 0', async () => {
  const { g, ctx, TR } = await running();
  g.advance(4000);
  g.win.eval('stopMusic()');
  const t = ctx.currentTime;
  const mus = g.win.eval('mus');
  assert.deepEqual(curve(mus.gain, t).slice(1), [['linear', 0, 0.3]]);
  assert.equal(created(g, () => g.advance(1000)).length, 0, 'nothing more is scheduled');
  assert.equal(g.win.eval('mOn'), false);
  g.win.eval('start()');
  assert.equal(r4(TR.calm.src.offset), 6, 'a new run starts at the loop start');
});

test('a file at most .5 s longer than its loop has no lead-in: the whole buffer loops', async () => {
  const g = game();
  startRun(g);
  await answerFetches(g);
  const frames = { 'fresh_powder_loop_3min.wav': 180 * 48000 + 0.4 * 48000, 'fresh_powder_avalanche.wav': 5530880 };
  await answerDecodes(g, null, frames);
  const calm = g.win.eval('TR.calm');
  assert.equal(calm.R, 0);
  assert.deepEqual([calm.src.loop, calm.src.loopStart, calm.src.loopEnd, calm.src.offset], [true, 0, 0, 0]);
});

test('after quitting the scheduler plays nothing more', async () => {
  const { g } = await running();
  g.win.eval('stopSound(); s.inv = 10');
  assert.equal(created(g, () => g.advance(500)).length, 0);
});
