'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { game, startRun, created, voices, reaches } = require('./helpers.js');

const r4 = (x) => Math.round(x * 1e4) / 1e4;
const target = (p) => {
  const e = p.last('target');
  return e && [r4(e.value), e.tc];
};

function withMuteButton(g) {
  const page = g.doc.getElementById('bM');
  if (page) return page;
  const b = g.doc.createElement('button');
  b.id = 'bM';
  b.textContent = 'Sound on (M)';
  g.doc.body.appendChild(b);
  return b;
}

test('mute: master 0 or 1.6, the button says so, and nothing new sounds while muted', () => {
  const g = game();
  const b = withMuteButton(g);
  startRun(g);
  const master = g.win.eval('master');
  const boom = created(g, () => g.win.eval('SFX.rumbleAt(61.74, .5)'));
  g.win.eval('setMute(true)');
  assert.deepEqual([b.textContent, b.classList.contains('on')], ['Muted (M)', true]);
  assert.equal(master.gain.last().value, 0);
  assert.ok(reaches(boom[0], master), 'the boom already scheduled falls silent with the master gain');
  assert.equal(created(g, () => g.win.eval('sfx("crash"); sfx("bell")')).length, 0);
  g.win.eval('setMute(false)');
  assert.deepEqual([b.textContent, b.classList.contains('on')], ['Sound on (M)', false]);
  assert.equal(master.gain.last().value, 1.6);
  assert.ok(created(g, () => g.win.eval('sfx("crash")')).length > 0);
});

test('M before any run builds the graph muted, and the run keeps it muted', () => {
  const g = game();
  withMuteButton(g);
  g.doc.dispatchEvent(new g.win.KeyboardEvent('keydown', { key: 'm', bubbles: true }));
  assert.equal(g.audio.contexts.length, 1);
  const master = g.win.eval('master');
  assert.equal(master.gain.last().value, 0);
  startRun(g);
  assert.equal(g.audio.contexts.length, 1);
  assert.equal(master.gain.last().value, 0);
  assert.equal(g.win.eval('muted'), true);
});

test('pausing, hiding and showing keep the audio asleep until the game resumes', () => {
  const g = game();
  const ctx = startRun(g);
  const visibility = (hidden) => {
    g.audio.hidden = hidden;
    g.doc.dispatchEvent(new g.win.Event('visibilitychange'));
  };
  g.win.eval('pauseGame()');
  assert.equal(ctx.state, 'suspended');
  visibility(true);
  visibility(false);
  g.win.eval('initAudio()');
  assert.equal(ctx.state, 'suspended', 'neither showing the page nor a sound action wakes a paused game');
  g.win.eval('resumeGame()');
  assert.equal(ctx.state, 'running');
  visibility(true);
  assert.equal(ctx.state, 'suspended');
  visibility(false);
  assert.equal(ctx.state, 'running');
});

test('audioTick: the swish follows speed, and the music bus its slider', () => {
  const g = game();
  startRun(g);
  const [sw, filt, mg] = g.win.eval('[swishGain, swishFilt, mgain]');
  const cases = [
    // run record, settings, swish target, filter target
    { s: { v: 104 }, want: 0.8 * 0.005, f: 500 + 1500 * 0.8 },
    { s: { v: 600 }, want: 1.6 * 0.005, f: 500 + 1500 * 1.6 },
    { s: { v: 104, inv: 4 }, want: 0.8 * 0.0017, f: 1700 },
    { s: { v: 104, z: 3 }, want: 0, f: 1700 },
    { s: { v: 104, lift: { i: 0, trip: 0, k: 0 } }, want: 0, f: 1700 },
    { s: { v: 104, crash: 1 }, want: 0, f: 1700 },
    { s: { v: 104, mode: 'over' }, want: 0, f: 1700 },
    { s: { v: 104 }, set: 'SKISND = false', want: 0, f: 1700 },
    { s: { v: 104 }, set: 'muted = true', want: 0, f: 1700 },
  ];
  for (const c of cases) {
    g.win.eval('SKISND = true; muted = false; s = PL[0] = Object.assign(fresh(), { mode: "play" }, ' + JSON.stringify(c.s) + ');' + (c.set || ''));
    g.win.eval('audioTick(.016)');
    assert.deepEqual(target(sw.gain), [r4(c.want), 0.08], JSON.stringify(c));
    assert.deepEqual(target(filt.frequency), [r4(c.f), 0.08]);
  }
  g.win.eval('VM = .2; audioTick(.016)');
  assert.deepEqual(target(mg.gain), [0.2, 0.5]);
});

test('sawSound: the engine revs with speed when on and idles down when off', () => {
  const g = game();
  startRun(g);
  g.win.eval('s.v = 90; sawSound(true)');
  const saw = g.win.eval('SAW');
  const read = () => [target(saw.out.gain), target(saw.saw.frequency), target(saw.sq.frequency),
    target(saw.lfo.frequency), target(saw.lp.frequency)];
  assert.deepEqual(read(), [[0.2, 0.05], [93, 0.1], [r4(93 * 2.01), 0.1], [30, 0.1], [1550, 0.1]]);
  g.win.eval('sawSound(false)');
  assert.deepEqual(read(), [[0, 0.09], [70, 0.1], [140, 0.1], [12, 0.1], [500, 0.1]]);
  assert.equal(saw.sq.detune.value, 14);
  assert.ok(reaches(saw.out, g.win.eval('sgain')));

  // The 40 ms timer runs the engine while player 1 fires a live saw.
  g.win.sawLive = () => true;
  g.win.eval('firing = true');
  g.advance(40);
  assert.equal(target(saw.out.gain)[0], 0.2);
  g.win.eval('firing = false');
  g.advance(40);
  assert.equal(target(saw.out.gain)[0], 0);
  g.win.sawLive = () => { throw new Error('broken power'); };
  g.win.eval('firing = true');
  assert.doesNotThrow(() => g.advance(120), 'the timer swallows what goes wrong');
});

test('auroraSnd: the drone fades with the sky and chimes ring 4 to 9 s apart', () => {
  const sunday = Date.UTC(2026, 11, 20, 12, 0, 0);
  const g = game({}, { now: sunday, store: { 'dozizoza-time': 'night' } });
  startRun(g);
  const au = g.win.eval('auGain');
  g.win.eval('auroraSnd()');
  assert.deepEqual(target(au.gain), [0.05, 1.2], 'auto shows on a Sunday night');
  g.win.eval('s.inv = 5; auroraSnd()');
  assert.deepEqual(target(au.gain), [0.012, 1.2]);
  g.win.eval('s.inv = 0; PAUSED = true; auroraSnd()');
  assert.deepEqual(target(au.gain), [0, 0.6]);
  g.win.eval('PAUSED = false; NIGHT = false; auroraSnd()');
  assert.deepEqual(target(au.gain), [0, 0.6]);

  g.win.eval('NIGHT = true; AUR = "on"');
  const chimes = [];
  for (let i = 0; i < 1200; i++) {
    g.advance(50);
    for (const v of voices(created(g, () => g.win.eval('auroraSnd()')))) chimes.push(v);
  }
  assert.ok(chimes.length >= 6);
  const gaps = chimes.slice(1).map((v, i) => v.start - chimes[i].start);
  assert.ok(gaps.every((d) => d >= 4 && d <= 9.05), gaps.join(' '));
  for (const v of chimes) {
    assert.ok([523, 659, 784, 880].includes(v.freq[0].value));
    assert.deepEqual([v.type, v.env[1].value, r4(v.freq[1].time - v.freq[0].time)], ['sine', 0.011, 3.5]);
  }
});

test('sliders: live volume, labels, stored keys, throttled previews, sleep again after release', () => {
  const g = game();
  for (const id of ['vsfxV', 'vmusV']) {
    const e = g.doc.createElement('span');
    e.id = id;
    g.doc.body.appendChild(e);
  }
  const ctx = startRun(g);
  g.win.eval('pauseGame()');
  assert.equal(ctx.state, 'suspended');
  const sgain = g.win.eval('sgain');
  let bumps = 0;
  for (let i = 0; i <= 20; i++) {
    const n = created(g, () => g.win.eval('volInput("sfx", ' + (50 - i) + ')'));
    bumps += voices(n).length / 2;
    g.advance(25);
  }
  // 21 inputs over 500 ms: bumps at 0, 150, 300 and 450 ms.
  assert.equal(bumps, 4);
  assert.equal(ctx.state, 'running', 'a preview wakes the paused audio');
  assert.equal(sgain.gain.last('set').value, 0.3);
  assert.equal(g.store.get('dozizoza-vsfx'), '0.3');
  assert.equal(g.doc.getElementById('vsfxV').textContent, '30%');
  assert.equal(g.doc.getElementById('vmusV').textContent, '50%');

  const land = voices(created(g, () => g.win.eval('volChange("sfx")')));
  assert.deepEqual(land.map((v) => v.kind).sort(), ['noise', 'tone']);
  g.advance(899);
  assert.equal(ctx.state, 'running');
  g.advance(2);
  assert.equal(ctx.state, 'suspended', 'asleep again 900 ms after the release while paused');

  // The music slider: its jingle at most every 260 ms, into the music bus.
  const mgain = g.win.eval('mgain');
  let jingles = [];
  for (let i = 0; i < 10; i++) {
    jingles = jingles.concat(voices(created(g, () => g.win.eval('volInput("mus", 80)'))));
    g.advance(100);
  }
  assert.equal(jingles.length, 4 * 4, 'at 0, 300, 600 and 900 ms');
  assert.equal(g.store.get('dozizoza-vmus'), '0.8');
  assert.equal(g.doc.getElementById('vmusV').textContent, '80%');
  const t = jingles[0].start;
  assert.deepEqual(jingles.slice(0, 4).map((v) => [v.type, v.freq[0].value, r4(v.start - t), r4(v.stop - v.start)]),
    [['square', 523, 0, 0.17], ['square', 659, 0.07, 0.17], ['square', 784, 0.14, 0.17], ['square', 1047, 0.21, 0.17]]);
  assert.deepEqual(jingles[0].env.map((e) => [e.type, e.value, r4(e.time - t)]),
    [['set', 0.0001, 0], ['linear', 0.16, 0.01], ['exp', 0.0005, 0.12], ['linear', 0, 0.15]]);
  assert.ok(jingles.every((v) => v.dest === mgain));
  g.win.eval('resumeGame(); volChange("mus")');
  g.advance(2000);
  assert.equal(ctx.state, 'running', 'not paused: stays awake');
  g.win.eval('muted = true');
  assert.equal(created(g, () => g.win.eval('previewMusic()')).length, 0);
});
