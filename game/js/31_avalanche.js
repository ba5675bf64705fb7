// The avalanche of Professional runs: a front that speeds up with age and
// rumbles on the bars of its music, or on a timer without it.

const AV_SPEED = 118;
const AV_GAIN = 0.9;
const AV_GAIN_MAX = 55;
const AV_CATCHUP = 1.35;
const AV_RUMBLE_EVERY = 2.2;
const AV_BOOK_AHEAD = 0.15;
const AV_BM_ROOT = 61.74;

// av = {y: front, t: age, rt: rumble countdown, bar: last booked bar};
// absent fields count as 0.
function avStep(dt) {
  const a = s.av;
  if (!a) return;
  a.t = (a.t || 0) + dt;
  let v = AV_SPEED + Math.min(AV_GAIN_MAX, AV_GAIN * a.t);
  if (s.y - a.y > 0.9 * H) v *= AV_CATCHUP;
  a.y += v * dt;
  avRumble(a, dt);
  if (a.y >= s.y - 3 && s.mode !== "over") over("avalanche");
}

// Root of a bar of the avalanche track: blocks of 8 bars, one chord a bar,
// each block playing its progression of four chords twice.
function avRoot(bar) {
  const b = ((bar % 64) + 64) % 64;
  const prog = AV_PROGS[AV_BLK[Math.floor(b / 8)]];
  return AV_ROOT[prog[b % 4]];
}

function avRumble(a, dt) {
  const tp = avTrackPos();
  if (typeof tp === "number" && isFinite(tp)) {
    const k = Math.floor(tp / AV_BAR) + 1;
    const dly = k * AV_BAR - tp;
    if (dly >= AV_BOOK_AHEAD || a.bar === k) return;
    a.bar = k;
    avBoomAt(avRoot(k), dly);
    return;
  }
  a.rt = (a.rt || 0) - dt;
  if (a.rt > 0) return;
  a.rt += AV_RUMBLE_EVERY;
  if (a.rt <= 0) a.rt = AV_RUMBLE_EVERY;
  if (a.t < 0.3 && avMusicReady()) {
    avBoomAt(AV_BM_ROOT, 0.05);
  } else sfx("rumble");
}

function avBoomAt(f, d) {
  if (!muted) SFX.rumbleAt(f, d);
}

// Music on, audible, and the avalanche track there to play.
function avMusicReady() {
  if (!mOn || !(VM > 0)) return false;
  return !!(TR.av.buf || TR.av.el);
}
