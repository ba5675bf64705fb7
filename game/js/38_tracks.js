// The two streamed tracks: decoded buffers that loop on their own loop
// points, or, when fetching or decoding fails, a pair of audio elements that
// hand over to each other (the element driver is in 39_music.js).

const MUS_VOL = 0.6;
const MUS_EL_VOL = 0.7;
const MUS_START_FADE = 5;
const Q = 0.0001;

let mus = null;
let pulse25 = null;
let pulse125 = null;

function track(key, file, D) {
  return {
    key, file, D, req: false, buf: null, R: 0, on: false, off: 0, g: null, src: null, t0: 0,
    fd: 0.4, fs: 0, els: null, ei: 0, el: null, vol: 0, L: 0.08, S: 0.04, ph: 0,
    seek: false, sw: 0, chk: false, tEnd: 0, it: 0, acc: [], nx: 0, xf: 0, rt: 0, elTried: false,
  };
}

const TR = {
  calm: track("calm", "fresh_powder_loop_3min.wav", 180),
  av: track("av", "fresh_powder_avalanche.wav", 5242880 / 48000),
};
const TR_KEYS = Object.keys(TR);

function musLoad() {
  for (const k of TR_KEYS) trLoad(TR[k]);
}

function decode(ctx, bytes) {
  return new Promise((resolve, reject) => {
    const p = ctx.decodeAudioData(bytes, resolve, reject);
    if (p && typeof p.then === "function") p.then(resolve, reject);
  });
}

function trLoad(tr) {
  if (!AC || tr.req) return;
  tr.req = true;
  const ctx = AC;
  Promise.resolve()
    .then(() => fetch(tr.file))
    .then((r) => {
      if (!r.ok) throw new Error("HTTP " + r.status);
      return r.arrayBuffer();
    })
    .then((bytes) => decode(ctx, bytes))
    .then((buf) => trLoaded(tr, buf), () => trUseEl(tr));
}

// Lead-in in whole frames of the decoded buffer, so the loop start and end
// fall exactly on the file's frames.
function leadIn(buf, D) {
  const rate = buf.sampleRate;
  const frames = buf.length - Math.round(D * rate);
  return frames / rate > 0.5 ? frames / rate : 0;
}

function trLoaded(tr, buf) {
  tr.buf = buf;
  tr.R = leadIn(buf, tr.D);
  // Wanted while decoding: start now with what is left of its fade.
  if (tr.on) trStart(tr, Math.max(0.4, tr.fd - (performance.now() - tr.fs) / 1000));
}

function trPlay(tr, f = 0.4) {
  if (tr.on) return;
  tr.on = true;
  tr.fd = f;
  tr.fs = performance.now();
  trStart(tr, f);
}

function trStart(tr, f) {
  if (!AC || !tr.buf || !mus) return;
  if (!tr.g) {
    tr.g = AC.createGain();
    tr.g.gain.value = 0;
    tr.g.connect(mus);
  }
  const t = AC.currentTime;
  const o = tr.off % tr.D;
  const g = tr.g.gain;
  g.cancelScheduledValues(t);
  g.setValueAtTime(0, t);
  if (f > 1) g.linearRampToValueAtTime(MUS_VOL * 0.25, t + 0.4 * f);
  g.linearRampToValueAtTime(MUS_VOL, t + f);
  if (tr.src) stopSrc(tr.src, t);
  const src = AC.createBufferSource();
  src.buffer = tr.buf;
  src.loop = true;
  // Without a lead-in the whole buffer loops.
  if (tr.R > 0) {
    src.loopStart = tr.R;
    src.loopEnd = tr.buf.duration;
  }
  src.connect(tr.g);
  src.start(t, tr.R + o);
  tr.src = src;
  tr.t0 = t - o;
}

function stopSrc(src, t) {
  try {
    src.stop(t);
  } catch (e) {
    // already stopped
  }
}

function trPause(tr) {
  if (!tr.on) return;
  tr.on = false;
  if (!tr.src || !AC) return;
  const now = AC.currentTime;
  tr.off = (((now - tr.t0) % tr.D) + tr.D) % tr.D;
  const g = tr.g.gain;
  const v = g.value;
  g.cancelScheduledValues(now);
  g.setValueAtTime(v, now);
  g.linearRampToValueAtTime(0, now + 0.3);
  stopSrc(tr.src, now + 0.32);
}

// The avalanche track's place in its loop, for booms on its beat.
function avTrackPos() {
  const tr = TR.av;
  if (!AC || !tr.on || mTheme !== "av" || VM <= 0) return null;
  if (tr.src) return (((AC.currentTime - tr.t0) % tr.D) + tr.D) % tr.D;
  const e = tr.el;
  if (!e || e.paused || !isFinite(e.duration)) return null;
  return (((e.currentTime - elR(tr)) % tr.D) + tr.D) % tr.D;
}

function trUseEl(tr) {
  if (tr.elTried) return;
  tr.elTried = true;
  try {
    const els = [newEl(tr.file), newEl(tr.file)];
    els[0].addEventListener("error", () => {
      console.warn("Ombel Hollen: could not load " + tr.file + " (put it in the same folder as this page)");
    });
    Object.assign(tr, { els, ei: 0, el: els[0], L: 0.08, S: 0.04, vol: 0, ph: 0, seek: true });
  } catch (e) {
    tr.els = null;
    tr.el = null;
  }
}

function newEl(file) {
  const a = new Audio();
  a.preload = "auto";
  a.volume = 0;
  a.src = file;
  return a;
}

function trElReset(tr) {
  if (!tr.els) return;
  clearTimeout(tr.sw);
  clearTimeout(tr.rt);
  tr.sw = 0;
  tr.rt = 0;
  tr.chk = false;
  tr.ph = 0;
  tr.seek = true;
  for (const e of tr.els) {
    e.pause();
    e.playbackRate = 1;
  }
  tr.ei = 0;
  tr.el = tr.els[0];
}

// The element's lead-in: what the file holds beyond one loop.
function elR(tr) {
  const d = tr.els ? tr.els[0].duration : NaN;
  return isFinite(d) && d - tr.D > 0.5 ? d - tr.D : 0;
}
