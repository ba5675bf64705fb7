// The ski lift: 26 towers beside the blue lane from the top station above
// the start down to 1,250 m, and a loop of 150 chairs, some with riders.

const LIFT = {
  y0: -12,
  y1: 1250 * M,
  n: 25,
  sp: (1250 * M + 12) / 25,
  ch: 100,
  spd: 42,
  xs: [],
};
const RIDERS = new Map();

// Towers 0 and 25 are the stations.
function buildLift() {
  const xs = [];
  for (let k = 0; k <= LIFT.n; k++) xs.push(laneB(LIFT.y0 + k * LIFT.sp) + BHW + 84);
  LIFT.xs = xs;
}

function liftX(y) {
  worldOn();
  const u = Math.max(0, Math.min(24.9999, (y - LIFT.y0) / LIFT.sp));
  const k = Math.floor(u);
  const f = u - k;
  return LIFT.xs[k] * (1 - f) + LIFT.xs[k + 1] * f;
}

function chairCount() {
  return Math.floor((2 * (LIFT.y1 - LIFT.y0)) / LIFT.ch);
}

// Chair i at animation time anim: down the right cable, up the left one.
function chairAt(i, anim) {
  const len = LIFT.y1 - LIFT.y0;
  const run = LIFT.ch * i + LIFT.spd * anim;
  const p = run % (2 * len);
  const trip = Math.floor(run / (2 * len));
  const up = p >= len;
  const y = up ? LIFT.y1 - (p - len) : LIFT.y0 + p;
  return { i, trip, k: i + "_" + trip, up, y, x: liftX(y) + (up ? -6 : 6), seed: 977 * i + trip };
}

function rider(seed) {
  let r = RIDERS.get(seed);
  if (r) return r;
  const jacket = hsl2hex(hash(seed, 5, 3) * 360, 0.7 + 0.2 * hash(seed, 6, 3), 0.46 + 0.08 * hash(seed, 7, 3));
  const pick = (list, c) => list[Math.floor(hash(seed, c, 3) * list.length)];
  r = {
    jacket: tones(jacket),
    hat: pick(NH, 8),
    skin: pick(NS, 9),
    skis: pick(NK, 10),
    h: hash(seed, 11, 3),
    rb: hash(seed, 12, 3),
  };
  RIDERS.set(seed, r);
  return r;
}

function riderOn(seed) {
  return rider(seed).h < 0.6;
}

// Chairs with a rider within 260 units of the player, without the player's
// own chair while it carries him up (s.lift.i).
function chairsNear() {
  const out = [];
  const own = s.lift && typeof s.lift === "object" ? s.lift.i : -1;
  const t = s.anim || 0;
  for (let i = 0, n = chairCount(); i < n; i++) {
    const c = chairAt(i, t);
    if (Math.abs(c.y - s.y) > 260 || !riderOn(c.seed)) continue;
    if (i === own && c.up) continue;
    out.push(c);
  }
  return out;
}
