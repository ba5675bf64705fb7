// Music: the themes of a run, the chase chiptune sequenced step by step in
// audio time, and the audio element driver of the fallback.

const CHASE_BPM = 172;
const STEP_S = 60 / CHASE_BPM / 4;
const AHEAD_S = 0.15;

function MF(m) {
  return 440 * Math.pow(2, (m - 69) / 12);
}

const MN = { 1: 69, 2: 71, 3: 72, 4: 74, 5: 76, 6: 77, 7: 79, 8: 81, 9: 83, h: 80 };
const CH = {
  Am: { root: 45, arp: [57, 60, 64, 69] },
  G: { root: 43, arp: [55, 59, 62, 67] },
  F: { root: 41, arp: [53, 57, 60, 65] },
  E: { root: 40, arp: [52, 56, 59, 64] },
};
const CHASE = [
  ["Am", "1.1.3.1.5.3.1.5."],
  ["Am", "8.8.7.5.7.5.3.1."],
  ["G", "7.7.4.7.9.7.4.7."],
  ["G", "9.9.7.4.7.4.2.4."],
  ["F", "6.6.3.6.8.6.3.6."],
  ["F", "8.8.6.3.6.3.1.3."],
  ["E", "5.5.h.5.9.h.5.h."],
  ["E", "h.9.h.9.5.h.9.5."],
].map(([ch, mel]) => ({ ch, mel }));
const BPC = [0, 0, 12, 0, 0, 12, 0, 12, 0, 0, 12, 0, 0, 12, 7, 12];
const AP = [0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 1];

let mOn = false;
let mTheme = "calm";
let mStep = 0;
let mLoop = 0;
let mNext = 0;
let mTimer = 0;

function pulseWave(duty) {
  const real = new Float32Array(32);
  const imag = new Float32Array(32);
  for (let i = 1; i < 32; i++) imag[i] = (2 / (i * Math.PI)) * Math.sin(i * Math.PI * duty);
  return AC.createPeriodicWave(real, imag);
}

function mTone(t, m, len, vol, wave, sus, slide) {
  const o = AC.createOscillator();
  if (typeof wave === "string") o.type = wave;
  else o.setPeriodicWave(wave);
  const f = MF(m);
  if (slide) {
    o.frequency.setValueAtTime(f * 0.96, t);
    o.frequency.linearRampToValueAtTime(f, t + 0.025);
  } else {
    o.frequency.setValueAtTime(f, t);
  }
  const g = AC.createGain();
  g.gain.setValueAtTime(0, t);
  g.gain.linearRampToValueAtTime(vol, t + 0.006);
  g.gain.linearRampToValueAtTime(vol * sus, t + Math.min(len / 2, 0.12));
  g.gain.linearRampToValueAtTime(0, t + len);
  o.connect(g);
  g.connect(mus);
  o.start(t);
  o.stop(t + len + 0.02);
}

function mNoise(t, dur, freq, vol, type) {
  const src = noiseSource(false);
  const f = filter(AC, type, freq);
  const g = envGain(t, vol, 0.004, 0.001, dur, 0.01);
  src.connect(f);
  f.connect(g);
  g.connect(mus);
  src.start(t, Math.random() * 0.9);
  src.stop(t + dur + 0.02);
}

// A swept oscillator drum: from f1 down to f2 in glide seconds.
function mDrum(t, wave, f1, f2, glide, peak, down) {
  const o = sweepOsc(wave, f1, f2, t, glide);
  const g = envGain(t, peak, 0.003, 0.001, down, 0.01);
  o.connect(g);
  g.connect(mus);
  o.start(t);
  o.stop(t + down + 0.02);
}

function mKick(t, v) {
  mDrum(t, "sine", 160, 40, 0.12, 0.7 * v, 0.16);
}

function mSnare(t) {
  mNoise(t, 0.14, 1800, 0.22, "bandpass");
  mDrum(t, "triangle", 220, 110, 0.08, 0.18, 0.1);
}

function playStep(st, t, d) {
  const b = Math.floor(st / 16);
  const p = st % 16;
  const bar = CHASE[b];
  const chord = CH[bar.ch];
  const c = bar.mel[p];
  if (c !== ".") {
    const m = MN[c];
    mTone(t, m, 1.5 * d, 0.11, pulse25, 0.75, true);
    mTone(t + 3 * d, m, d, 0.04, pulse25, 0.6);
    if (mLoop % 2 === 1) mTone(t, m + 12, 0.9 * d, 0.035, "square", 0.6);
  }
  mTone(t, chord.root + BPC[p], 0.9 * d, 0.22, "triangle", 0.7);
  mTone(t, chord.arp[AP[p]] + 12, 0.9 * d, 0.03, pulse125, 0.5);
  if (p % 4 === 0 || p === 14) mKick(t, 1.1);
  if (p === 4 || p === 12 || (b === 7 && p >= 12)) mSnare(t);
  mNoise(t, 0.04, 7000, p % 2 ? 0.04 : 0.07, "highpass");
  if (p === 6 || p === 14) mNoise(t, 0.15, 7000, 0.08, "highpass");
  if (p === 0 && (b === 0 || b === 4)) mNoise(t, 0.6, 5000, 0.1, "highpass");
}

// What player 1's run asks for: the avalanche beats invincibility.
function musWanted() {
  if (rec(0).av) return "av";
  if (sndInv()) return "chase";
  return "calm";
}

function musEnter(theme) {
  mTheme = theme;
  if (theme === "chase") {
    mStep = 0;
    mLoop = 0;
    mNext = AC.currentTime + 0.05;
    return;
  }
  const tr = TR[theme];
  if (theme === "av") {
    tr.off = 0;
    trElReset(tr);
  }
  trPlay(tr);
}

function musicTick() {
  // After quitting the context is closed for good.
  if (!AC || !mOn || AC.state === "closed") return;
  const want = musWanted();
  if (mTheme !== "chase") {
    if (want === mTheme) return;
    trPause(TR[mTheme]);
    musEnter(want);
    if (want !== "chase") return;
  }
  // The chase only ever ends on a bar line.
  while (mNext < AC.currentTime + AHEAD_S) {
    if (mStep % 16 === 0 && want !== "chase") {
      musEnter(want);
      return;
    }
    playStep(mStep, mNext, STEP_S);
    mNext += STEP_S;
    mStep++;
    if (mStep > 127) {
      mStep = 0;
      mLoop++;
    }
  }
}

function startMusic() {
  if (!AC || mOn) return;
  mOn = true;
  mStep = 0;
  mLoop = 0;
  mTheme = "calm";
  const now = AC.currentTime;
  mNext = now + 0.4;
  if (!mus) {
    mus = AC.createGain();
    mus.connect(mgain);
    pulse25 = pulseWave(0.25);
    pulse125 = pulseWave(0.125);
  }
  mus.gain.cancelScheduledValues(now);
  mus.gain.setValueAtTime(0, now);
  mus.gain.linearRampToValueAtTime(0.55, now + 0.4);
  musLoad();
  for (const k of TR_KEYS) {
    const tr = TR[k];
    trPause(tr);
    tr.off = 0;
    trElReset(tr);
  }
  trPlay(TR.calm, MUS_START_FADE);
  clearInterval(mTimer);
  mTimer = setInterval(musicTick, 25);
}

function stopMusic() {
  if (!mOn) return;
  for (const k of TR_KEYS) trPause(TR[k]);
  mOn = false;
  clearInterval(mTimer);
  mTimer = 0;
  if (!AC || !mus) return;
  const now = AC.currentTime;
  const v = mus.gain.value;
  mus.gain.cancelScheduledValues(now);
  mus.gain.setValueAtTime(v, now);
  mus.gain.linearRampToValueAtTime(0, now + 0.3);
}

// The fallback's fade-in shape: a quarter of the way by 40 % of a long fade.
function elRamp(tr, nowMs) {
  const u = Math.min(1, (nowMs - tr.fs) / 1000 / tr.fd);
  if (tr.fd <= 1) return 1;
  return u < 0.4 ? (u / 0.4) * 0.25 : 0.25 + ((u - 0.4) / 0.6) * 0.75;
}

function elWanted(tr) {
  return tr.on && mOn && mTheme === tr.key && !PAUSED && !muted && !document.hidden && !QUIT;
}

function setVol(e, v) {
  const x = Math.min(1, Math.max(0, v));
  if (e.volume !== x) e.volume = x;
}

function elPlay(e) {
  try {
    ignore(e.play());
  } catch (err) {
    // refused: the next frame tries again
  }
}

function elSeek(e, t) {
  try {
    e.currentTime = t;
  } catch (err) {
    // not seekable yet: the next frame tries again
  }
}

function musElSync() {
  const now = performance.now();
  for (const k of TR_KEYS) {
    const tr = TR[k];
    // A file the element cannot load stays silent rather than failing anew each frame.
    if (tr.els && !tr.els[0].error) elSync(tr, now);
  }
}

function elSync(tr, now) {
  const e = tr.el;
  const o = tr.els[1 - tr.ei];
  const v = elWanted(tr) ? Math.min(1, VM * MUS_EL_VOL * elRamp(tr, now)) : 0;
  tr.vol = Math.min(1, Math.max(0, tr.vol + (v - tr.vol) * 0.15));
  if (!elWanted(tr)) {
    elQuiet(tr, e, o);
    return;
  }
  const R = elR(tr);
  if (tr.seek && e.readyState >= 1) {
    elSeek(e, R);
    tr.seek = false;
  }
  if (e.paused && !tr.sw && !tr.seek) {
    if (e.ended) elSeek(e, R);
    elPlay(e);
  }
  if (R > 0) elLeadIn(tr, e, o, R, now);
  else elAtEnd(tr, e, o, now);
}

function elQuiet(tr, e, o) {
  setVol(e, tr.vol);
  setVol(o, 0);
  if (tr.vol >= 0.01) return;
  clearTimeout(tr.sw);
  tr.sw = 0;
  tr.chk = false;
  if (tr.ph) {
    o.pause();
    o.playbackRate = 1;
    tr.ph = 0;
  }
  for (const x of tr.els) if (!x.paused) x.pause();
}

// Hand-over inside one file: the other element starts in the lead-in,
// which repeats the loop's end, lines up with the sounding one, then takes
// over in a short cross-fade.
function elLeadIn(tr, e, o, R, now) {
  const idle = () => {
    setVol(e, tr.vol);
    setVol(o, o.paused ? 0 : Q);
  };
  if (e.paused || !isFinite(e.duration)) {
    idle();
    return;
  }
  const a = e.currentTime;
  if (tr.ph === 0) {
    idle();
    if (a >= tr.D + 0.05 && a < tr.D + R - 0.6) {
      o.playbackRate = 1;
      elSeek(o, Math.max(0, a - tr.D + tr.L));
      elPlay(o);
      Object.assign(tr, { ph: 1, it: 0, acc: [], nx: now + 250 });
    }
    return;
  }
  if (tr.ph === 1) {
    idle();
    if (a >= tr.D + R - 0.5) {
      tr.ph = 2;
      tr.xf = now;
      return;
    }
    elAlign(tr, e, o, a, now);
    return;
  }
  const w = Math.min(1, (now - tr.xf) / 150);
  setVol(e, tr.vol * (1 - w));
  setVol(o, Math.max(Q, tr.vol * w));
  if (w < 1) return;
  e.pause();
  e.volume = 0;
  tr.ei = 1 - tr.ei;
  tr.el = o;
  tr.ph = 0;
}

// Samples how far the other element runs ahead; the first pass learns the
// start latency, later ones the seek correction.
function elAlign(tr, e, o, a, now) {
  if (o.paused || !(o.currentTime > 0) || now < tr.nx) return;
  tr.acc.push(o.currentTime + tr.D - a);
  if (tr.acc.length < 5) return;
  const m = tr.acc.reduce((x, y) => x + y, 0) / tr.acc.length;
  tr.acc = [];
  if (tr.it === 0) tr.L = Math.min(0.25, Math.max(0, tr.L - m));
  else tr.S = Math.min(0.2, Math.max(0, 0.7 * tr.S + 0.3 * (tr.S - m)));
  if (Math.abs(m) < 0.0015) {
    tr.ph = 2;
    tr.xf = now;
    return;
  }
  elSeek(o, Math.max(0, o.currentTime + tr.S - m));
  tr.it++;
  tr.nx = now + 250;
}

// Hand-over at the file's end: the other element starts from 0 just as the
// sounding one ends, early by the learnt latency, and is checked afterwards.
function elAtEnd(tr, e, o, now) {
  setVol(e, tr.vol);
  setVol(o, tr.vol);
  if (!tr.sw && !e.paused && isFinite(e.duration) && e.duration - e.currentTime < 0.35) {
    const rem = (e.duration - e.currentTime) / (e.playbackRate || 1);
    const end = now + rem * 1000;
    o.pause();
    o.playbackRate = 1;
    elSeek(o, 0);
    tr.sw = setTimeout(() => {
      tr.sw = 0;
      if (!tr.on || !mOn || PAUSED || muted) return;
      setVol(o, tr.vol);
      elPlay(o);
      tr.ei = 1 - tr.ei;
      tr.el = o;
      tr.tEnd = end;
      tr.chk = true;
    }, Math.max(0, rem - tr.L) * 1000);
  }
  if (tr.chk && !tr.el.paused && now - tr.tEnd >= 250) elCheck(tr, tr.el, now);
}

function elCheck(tr, e, now) {
  tr.chk = false;
  const err = e.currentTime - (now - tr.tEnd) / 1000;
  tr.L = Math.min(0.25, Math.max(0, tr.L - 0.5 * err));
  if (Math.abs(err) <= 0.004) return;
  e.playbackRate = Math.min(1.03, Math.max(0.97, 1 - err / 2));
  clearTimeout(tr.rt);
  tr.rt = setTimeout(() => {
    tr.rt = 0;
    e.playbackRate = 1;
  }, 2000);
}
