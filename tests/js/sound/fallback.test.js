'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { game, startRun, settle, answerFetches, answerDecodes } = require('./helpers.js');

// A run whose calm track could not be fetched, so it plays from two audio
// elements; `D` and the file's length are shortened to keep the test quick.
async function fallback(audio, { D, duration }) {
  const g = game(audio);
  // Nobody skis here: the run stays as it started.
  g.win.update = () => {};
  startRun(g);
  await settle();
  g.audio.fetches.find((f) => f.url === 'fresh_powder_loop_3min.wav').fail();
  await answerFetches(g);
  await answerDecodes(g);
  g.win.eval('TR.calm.D = ' + D);
  const tr = g.win.eval('TR.calm');
  for (const e of tr.els) e.load(duration);
  return { g, tr };
}

function frames(g, ms, each) {
  for (let t = 0; t < ms; t += 16) {
    g.advance(16);
    g.frame();
    if (each) each();
  }
}

test('with a lead-in the second element lines up inside the file and takes over, again and again', async () => {
  const { g, tr } = await fallback({ elLatency: 60, seekLatency: 30 }, { D: 4, duration: 6 });
  const seen = { phases: new Set(), handovers: 0, L: [], S: [] };
  let ei = tr.ei;
  frames(g, 16000, () => {
    seen.phases.add(tr.ph);
    if (tr.ei !== ei) {
      seen.handovers++;
      ei = tr.ei;
    }
    seen.L.push(tr.L);
    seen.S.push(tr.S);
    for (const e of tr.els) assert.ok(e.volume >= 0 && e.volume <= 1);
  });
  assert.ok(seen.handovers >= 2, 'handed over ' + seen.handovers + ' times');
  assert.deepEqual([...seen.phases].sort(), [0, 1, 2]);
  assert.ok(seen.L.every((x) => x >= 0 && x <= 0.25) && seen.S.every((x) => x >= 0 && x <= 0.2));
  assert.ok(tr.L < 0.08, 'the start latency was learnt: ' + tr.L);
  assert.ok(!tr.el.paused && tr.els[1 - tr.ei].paused, 'one element sounds, the other waits');
  // A loud element is the one in the loop; the waiting one is at most Q.
  assert.ok(tr.el.volume > 0.1);
  assert.ok(tr.el.currentTime >= 0 && tr.el.currentTime < 6);
});

test('without a lead-in the other element starts at the file\'s end, early by the learnt latency', async () => {
  const { g, tr } = await fallback({ elLatency: 30 }, { D: 3, duration: 3 });
  let handovers = 0;
  let ei = tr.ei;
  const rates = [];
  frames(g, 10000, () => {
    if (tr.ei !== ei) {
      handovers++;
      ei = tr.ei;
    }
    if (rates[rates.length - 1] !== tr.el.playbackRate) rates.push(tr.el.playbackRate);
    assert.ok(tr.L >= 0 && tr.L <= 0.25);
  });
  assert.ok(handovers >= 2, 'handed over ' + handovers + ' times');
  assert.ok(tr.L < 0.08 && tr.L > 0.03, 'latency moved toward 30 ms: ' + tr.L);
  const fix = rates.findIndex((r) => r !== 1);
  assert.ok(fix > 0 && rates[fix] >= 0.97 && rates[fix] <= 1.03, 'an early start is made up by the rate: ' + rates);
  assert.equal(rates[fix + 1], 1, 'and the rate goes back to 1');
});

test('the fallback fades out while paused and comes back when the game resumes', async () => {
  const { g, tr } = await fallback({}, { D: 60, duration: 66 });
  frames(g, 6000);
  assert.ok(!tr.el.paused);
  const loud = tr.el.volume;
  assert.ok(Math.abs(loud - 0.5 * 0.7) < 0.02, 'music volume times .7 at the end of the fade: ' + loud);
  g.win.eval('pauseGame()');
  frames(g, 1000);
  assert.ok(tr.els.every((e) => e.paused && e.volume < 0.01));
  const at = tr.el.currentTime;
  g.win.eval('resumeGame()');
  frames(g, 500);
  assert.ok(!tr.el.paused && tr.el.currentTime > at && tr.el.currentTime < at + 0.6, 'goes on where it was');
});

test('a file the elements cannot load warns once and stays silent without retrying every frame', async () => {
  const g = game();
  startRun(g);
  await settle();
  for (const f of g.audio.fetches.splice(0)) f.fail();
  await settle();
  const TR = g.win.eval('TR');
  for (const k of ['calm', 'av']) TR[k].els[0].failLoad();
  const warns = g.logs.filter((l) => l[0] === 'warn').map((l) => l[1]);
  assert.deepEqual(warns.sort(), [
    'Ombel Hollen: could not load fresh_powder_avalanche.wav (put it in the same folder as this page)',
    'Ombel Hollen: could not load fresh_powder_loop_3min.wav (put it in the same folder as this page)',
  ]);
  const plays = TR.calm.els[0].plays;
  frames(g, 2000);
  assert.equal(TR.calm.els[0].plays, plays);
  assert.equal(g.logs.filter((l) => l[0] === 'error').length, 0, 'no frame failed');
});

test('avTrackPos reads a playing fallback element past its lead-in', async () => {
  const g = game();
  startRun(g);
  await settle();
  g.audio.fetches.find((f) => f.url === 'fresh_powder_avalanche.wav').fail();
  await answerFetches(g);
  await answerDecodes(g);
  const av = g.win.eval('TR.av');
  for (const e of av.els) e.load(5530880 / 48000);
  g.win.eval('s.av = { y: s.y - 1e5, t: 0 }');
  g.advance(25);
  frames(g, 2000);
  const pos = g.win.eval('avTrackPos()');
  assert.ok(Math.abs(pos - (av.el.currentTime - 6)) < 1e-9 && pos > 1.5 && pos < 2.1, String(pos));
});
