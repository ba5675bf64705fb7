// The audio graph, built once on the first user action, and the two effect
// voices everything else is made of: a swept oscillator and a noise burst.

const MV = 1.6;
const AV_BOOM_VOL = 0.5;

let AC = null;
let master = null;
let sgain = null;
let mgain = null;
let NB = null;
let swishGain = null;
let swishFilt = null;
let auGain = null;
let auChime = 0;
let muted = false;

const AURORA_PARTIALS = [[110, 0.5], [220, 0.45], [277.18, 0.35], [329.63, 0.35], [440, 0.2], [554.37, 0.1]];

// Asks for the music files' rate so loop points land on whole frames.
function newContext() {
  const Ctor = window.AudioContext || window.webkitAudioContext;
  if (!Ctor) throw new Error("no Web Audio");
  try {
    return new Ctor({ sampleRate: 48000 });
  } catch (e) {
    return new Ctor();
  }
}

function initAudio() {
  if (AC) {
    if (!PAUSED) audioResume();
    return;
  }
  let ctx = null;
  try {
    ctx = newContext();
    buildGraph(ctx);
    AC = ctx;
    sawTimer();
  } catch (e) {
    AC = null;
    if (ctx) ignore(ctx.close());
  }
  musLoad();
}

// Everything goes into locals first: a graph that fails half-way leaves
// nothing behind for the voices to find.
function buildGraph(ctx) {
  const out = ctx.createGain();
  out.gain.value = muted ? 0 : MV;
  const lp = filter(ctx, "lowpass", 6000, 0.4);
  const comp = ctx.createDynamicsCompressor();
  comp.threshold.value = -16;
  comp.knee.value = 20;
  comp.ratio.value = 3.5;
  comp.attack.value = 0.008;
  comp.release.value = 0.25;
  out.connect(lp);
  lp.connect(comp);
  comp.connect(ctx.destination);

  const hp = filter(ctx, "highpass", 160);
  const conv = ctx.createConvolver();
  conv.buffer = reverbImpulse(ctx);
  const wet = ctx.createGain();
  wet.gain.value = 0.28;
  lp.connect(hp);
  hp.connect(conv);
  conv.connect(wet);
  wet.connect(comp);

  const fx = ctx.createGain();
  fx.gain.value = VS;
  fx.connect(out);
  const mu = ctx.createGain();
  mu.gain.value = VM;
  mu.connect(out);

  const nb = noiseBuffer(ctx);
  const sw = swishVoice(ctx, nb, fx);
  const au = auroraDrone(ctx, fx);

  master = out;
  sgain = fx;
  mgain = mu;
  NB = nb;
  swishGain = sw.gain;
  swishFilt = sw.filt;
  auGain = au;
  auChime = 0;
}

function filter(ctx, type, freq, q) {
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  if (q != null) f.Q.value = q;
  return f;
}

// One-pole low-passed noise with a power-law decay and a 12 ms fade-in.
function reverbImpulse(ctx) {
  const rate = ctx.sampleRate;
  const len = Math.floor(1.5 * rate);
  const fade = 0.012 * rate;
  const buf = ctx.createBuffer(2, len, rate);
  for (let c = 0; c < 2; c++) {
    const d = buf.getChannelData(c);
    let lo = 0;
    for (let i = 0; i < len; i++) {
      lo += 0.28 * (Math.random() * 2 - 1 - lo);
      d[i] = lo * Math.pow(1 - i / len, 2.6) * Math.min(1, i / fade);
    }
  }
  return buf;
}

function noiseBuffer(ctx) {
  const len = 2 * ctx.sampleRate;
  const buf = ctx.createBuffer(1, len, ctx.sampleRate);
  const d = buf.getChannelData(0);
  for (let i = 0; i < len; i++) d[i] = Math.random() * 2 - 1;
  return buf;
}

function swishVoice(ctx, nb, dest) {
  const src = ctx.createBufferSource();
  src.buffer = nb;
  src.loop = true;
  const filt = filter(ctx, "bandpass", 900, 0.6);
  const gain = ctx.createGain();
  gain.gain.value = 0;
  src.connect(filt);
  filt.connect(gain);
  gain.connect(dest);
  src.start();
  return { gain, filt };
}

// An A major chord of slowly breathing sines, two a partial, 10 cents apart.
function auroraDrone(ctx, dest) {
  const lp = filter(ctx, "lowpass", 1200, 0.2);
  const gain = ctx.createGain();
  gain.gain.value = 0;
  lp.connect(gain);
  gain.connect(dest);
  AURORA_PARTIALS.forEach(([f, v], i) => {
    for (const cents of [-5, 5]) {
      const o = ctx.createOscillator();
      o.type = "sine";
      o.frequency.value = f;
      o.detune.value = cents;
      const g = ctx.createGain();
      g.gain.value = v * 0.5;
      const lfo = ctx.createOscillator();
      lfo.type = "sine";
      lfo.frequency.value = 0.07 + 0.043 * i + (cents > 0 ? 0.03 : 0);
      const depth = ctx.createGain();
      depth.gain.value = v * 0.45;
      lfo.connect(depth);
      depth.connect(g.gain);
      o.connect(g);
      g.connect(lp);
      o.start();
      lfo.start();
    }
  });
  return gain;
}

// The shape every short voice shares: from near silence up to peak after a
// seconds, down to floor by e, and silent tail seconds later.
function envGain(t, peak, a, floor, e, tail) {
  const g = AC.createGain();
  g.gain.setValueAtTime(0.0001, t);
  g.gain.linearRampToValueAtTime(peak, t + a);
  g.gain.exponentialRampToValueAtTime(floor, t + e);
  g.gain.linearRampToValueAtTime(0, t + e + tail);
  return g;
}

// An oscillator gliding from f1 to f2 over dur seconds from t.
function sweepOsc(wave, f1, f2, t, dur) {
  const o = AC.createOscillator();
  o.type = wave;
  o.frequency.setValueAtTime(f1, t);
  o.frequency.exponentialRampToValueAtTime(f2, t + dur);
  return o;
}

function tone(f1, f2, dur, wave, vol, delay = 0) {
  if (!AC) return;
  const t = AC.currentTime + delay;
  const o = sweepOsc(wave, f1, Math.max(20, f2), t, dur);
  const g = envGain(t, vol, Math.min(0.006, dur / 3), 0.001, dur, 0.012);
  o.connect(g);
  g.connect(sgain);
  o.start(t);
  o.stop(t + dur + 0.02);
}

function noise(dur, freq, vol, type = "lowpass", delay = 0) {
  if (!AC) return;
  const t = AC.currentTime + delay;
  const src = noiseSource(true);
  const f = filter(AC, type, freq);
  const g = envGain(t, vol, Math.min(0.03, dur / 4), 0.0005, dur, 0.03);
  src.connect(f);
  f.connect(g);
  g.connect(sgain);
  src.start(t, Math.random());
  src.stop(t + dur + 0.05);
}

function noiseSource(loop) {
  const src = AC.createBufferSource();
  src.buffer = NB;
  src.loop = loop;
  return src;
}

// A pitched boom on the music bus, so it sits in the avalanche track's mix.
function avBoom(f, d = 0) {
  if (!AC) return;
  const t = AC.currentTime + d;
  const out = AC.createGain();
  out.gain.value = AV_BOOM_VOL;
  out.connect(mus || sgain);
  const lp = filter(AC, "lowpass", 320, 0.7);
  lp.connect(out);

  const sine = sweepOsc("sine", f, 0.8 * f, t, 0.6);
  boomVoice(sine, lp, t, [0.9, 0.008, 0.9], 0.95);

  const tri = AC.createOscillator();
  tri.type = "triangle";
  tri.frequency.setValueAtTime(2 * f, t);
  boomVoice(tri, lp, t, [0.22, 0.01, 0.45], 0.5);

  const rumble = noiseSource(true);
  const nf = filter(AC, "lowpass", 140);
  rumble.connect(nf);
  boomVoice(nf, lp, t, [0.8, 0.04, 1.1], 1.15, rumble);

  setTimeout(() => out.disconnect(), (d + 1.4) * 1000);
}

// One voice of a boom with envelope [peak, attack, decay].
function boomVoice(node, dest, t, env, stopAt, src = node) {
  const g = envGain(t, env[0], env[1], 0.001, env[2], 0.02);
  node.connect(g);
  g.connect(dest);
  if (src === node) src.start(t);
  else src.start(t, Math.random());
  src.stop(t + stopAt);
}

function setMute(on) {
  muted = !!on;
  if (master && AC) {
    master.gain.cancelScheduledValues(AC.currentTime);
    master.gain.setValueAtTime(muted ? 0 : MV, AC.currentTime);
  }
  const b = document.getElementById("bM");
  if (!b) return;
  b.textContent = muted ? "Muted (M)" : "Sound on (M)";
  b.classList.toggle("on", muted);
}

// Player 1's invincibility, which the themes and voices follow.
function sndInv() {
  return withP(0, invOn);
}
