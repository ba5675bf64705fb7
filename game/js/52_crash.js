// What the skier runs into: trees, rocks, boats, signs and lift towers end
// the run; moguls and ramps throw him up; close passes pay style points.
// The crash itself is a short animation of the body, skis, saw and snow.

const NEAR_PX = 5;
const NEAR_MSGS = [
  "Close one!", "Whisker's width!", "Too close for comfort!", "Nice dodge!", "Barely made it!",
  "Splinters missed you!", "Slippery ombel!", "That was a fluff away!", "Smooth squeeze!",
  "Rock-solid reflexes!", "Thread the needle!", "Not even a scratch!",
];
const END_BY = { 0: "Tree", 1: "Dead tree", 2: "Rock", 3: "Sign", 9: "Boat" };
const SEA_Y = 100050 * M;
const CRASH_G = 320;

// Whether the step from (px, py) to (x, y) passes through the box around
// (ox, oy): |dx| < hw and lo < dy < hi. A long step must not ski through a
// band thinner than itself, so the whole segment counts, not its end.
function swept(px, py, x, y, ox, oy, hw, lo, hi) {
  const a = py - oy;
  const ey = y - py;
  let t0 = 0;
  let t1 = 1;
  if (ey === 0) {
    if (!(a > lo && a < hi)) return false;
  } else {
    const u0 = (lo - a) / ey;
    const u1 = (hi - a) / ey;
    const umin = Math.min(u0, u1);
    const umax = Math.max(u0, u1);
    if (!(umin < 1 && umax > 0)) return false;
    t0 = Math.max(0, umin);
    t1 = Math.min(1, umax);
  }
  const d0 = px + (x - px) * t0 - ox;
  const d1 = px + (x - px) * t1 - ox;
  const near = d0 * d1 <= 0 ? 0 : Math.min(Math.abs(d0), Math.abs(d1));
  return near < hw;
}

// Grid obstacles of the 3x3 cells around the skier and his path obstacles.
function nearObs() {
  const out = [];
  const cx = Math.floor(s.x / CX);
  const cy = Math.floor(s.y / CY);
  for (let j = cy - 1; j <= cy + 1; j++) {
    for (let i = cx - 1; i <= cx + 1; i++) {
      const o = obs(i, j);
      if (o) out.push(o);
    }
  }
  for (const o of s.pobs || []) if (obOk(o) && !(s.cut && s.cut[o.k])) out.push(o);
  return out;
}

function collide(px, py) {
  const inv = invOn();
  for (const o of nearObs()) {
    if (o.t <= 2) {
      if (hitSolid(o, px, py, inv)) return;
    } else bumpCheck(o, px, py);
  }
  if (!inv && s.z < 7) {
    if (signHit(px, py)) return;
    if (!(s.liftGrace > 0) && towerHit(px, py)) crash(0);
  }
}

function hitSolid(o, px, py, inv) {
  const boat = isBoat(o);
  if (!boat && !inv) nearMissCheck(o, s.x - o.x, s.y - o.y);
  if (inv || s.z >= 7) return false;
  const hw = boat ? boatDims(o).hw - 1.5 : o.t === 2 ? 9 : 7.5;
  const hy = o.t === 2 && !boat ? 4.5 : 3;
  if (!swept(px, py, s.x, s.y, o.x, o.y, hw, -hy, hy)) return false;
  crash(boat ? 9 : o.t);
  return true;
}

function bumpCheck(o, px, py) {
  const ramp = o.t === 4;
  if (!onSnow() || o.k === s.bump || !(s.v > (ramp ? 2 : 20))) return;
  if (!swept(px, py, s.x, s.y, o.x, o.y, ramp ? 12 : 9, -4, 4)) return;
  s.bump = o.k;
  if (ramp) {
    s.vz = 95 + 0.4 * s.v;
    sfx("jump");
    startTrick();
    unlock("air");
    return;
  }
  s.vz = 45;
  sfx("bump");
  s.bumps = (s.bumps || 0) + 1;
  if (s.bumps < 25) return;
  // The rabbit pops out of the mogul the first time the model is earned;
  // t is the time since, for the drawing.
  const first = !unl("wabbit");
  unlock("wabbit");
  if (first && unl("wabbit") && !s.rabbit) s.rabbit = { x: o.x, y: o.y, k: o.k, t: 0 };
}

function signDown(g) {
  return signBurnt(g);
}

function signHit(px, py) {
  for (const g of signsRange(s.y - 30, s.y + 30)) {
    if (signDown(g)) continue;
    if (swept(px, py, s.x, s.y, g.x, g.y, 5.5, -3, 3)) {
      crash(3);
      return true;
    }
  }
  return false;
}

// Towers and the two stations of the lift count as trees.
function towerHit(px, py) {
  if (!(s.y > LIFT.y0 - 4 && s.y < LIFT.y1 + 4) || !LIFT.xs.length) return false;
  const k = Math.round((s.y - LIFT.y0) / LIFT.sp);
  if (k < 0 || k > LIFT.n) return false;
  const ty = LIFT.y0 + k * LIFT.sp;
  const tx = LIFT.xs[k];
  if (k === 0 || k === LIFT.n) return swept(px, py, s.x, s.y, tx, ty, 16, -8, 4);
  return swept(px, py, s.x, s.y, tx, ty, 10, -6, 6);
}

// Close passes: the smallest |dx| seen while level with an obstacle counts
// once the skier is below it.
function nearMissCheck(o, dx, dy) {
  if (s.crash || s.z >= 7 || !(s.v > 20)) return;
  const rock = o.t === 2;
  const hw = rock ? 9 : 7.5;
  const hy = rock ? 4.5 : 3;
  if (!(s.nearM instanceof Map)) s.nearM = new Map();
  const m = s.nearM;
  if (Math.abs(dy) < hy + 3) {
    const was = m.get(o.k);
    m.set(o.k, was == null ? Math.abs(dx) : Math.min(was, Math.abs(dx)));
    if (m.size > 60) m.clear();
    return;
  }
  if (dy < hy + 3 || !m.has(o.k)) return;
  const d = m.get(o.k);
  m.delete(o.k);
  if (d < hw || d >= hw + NEAR_PX) return;
  s.nearMiss = (s.nearMiss || 0) + 1;
  s.style = (s.style || 0) + 25;
  const text = NEAR_MSGS[Math.floor(Math.random() * NEAR_MSGS.length)].replace("ombel", CHAR);
  say2(text + " +25", 1.2);
}

function crash(kind) {
  sfx("crash");
  unlock("ouch");
  if (NP === 1) crashCount(kind);
  const h = dAng(s.dir);
  const sp = 0.85 * Math.max(s.v, 45);
  const side = s.dir >= 0 ? 1 : -1;
  const cr = {
    t: 0, vx: Math.sin(h) * sp, vy: Math.cos(h) * sp, rot: 0, spin: 16 * side,
    h: Math.max(0, s.z), vh: 80 + Math.min(40, 0.3 * s.v), parts: [], skis: [], saw: null,
    wet: s.y >= SEA_Y, splash: false,
  };
  for (const d of onBoard() ? [-1] : [-1, 1]) {
    cr.skis.push({
      x: s.x, y: s.y, vx: 0.6 * cr.vx + d * (25 + 25 * Math.random()), vy: 0.4 * cr.vy + 30 * (Math.random() - 0.5),
      h: 3, vh: 90 + 50 * Math.random(), rot: 0, spin: (Math.random() - 0.5) * 24,
    });
  }
  if (sawOk()) {
    firing = false;
    const k = Math.min(40, 0.3 * s.v);
    cr.saw = { x: s.x, y: s.y, vx: side * (55 + k) + 0.5 * cr.vx, vy: 0.9 * cr.vy, h: 8, vh: 120 + k, rot: 0,
      spin: 20 * side, rest: -1 };
  }
  burst(cr.parts, 16, 1, s.x, s.y);
  if (kind === 9) unlock("torpedo");
  comboBreak();
  s.cr = cr;
  s.endBy = END_BY[kind] || "Crash";
  s.crash = 1;
  s.v = 0;
  s.trick = null;
  s.z = 0;
  s.vz = 0;
  s.mode = "crashing";
}

function crashCount(kind) {
  if (kind === 0 || kind === 1) {
    STAT.trees = (STAT.trees || 0) + 1;
    if (STAT.trees >= 10) unlock("tree");
  } else if (kind === 2) {
    STAT.rocks = (STAT.rocks || 0) + 1;
    if (STAT.rocks >= 10) unlock("rock");
  }
  saveProfile();
}

// Snow thrown up by the crash; sc scales the smaller puffs of a bounce.
function burst(list, n, sc, x, y) {
  for (let i = 0; i < n; i++) {
    const a = Math.random() * Math.PI * 2;
    const v = (20 + 50 * Math.random()) * sc;
    list.push({ x, y, vx: Math.cos(a) * v, vy: Math.sin(a) * v * 0.5, h: 2, vh: (30 + 60 * Math.random()) * sc,
      life: 0.5 + 0.4 * Math.random(), sc });
  }
}

function splash(list) {
  for (let i = 0; i < 20; i++) {
    const a = Math.random() * Math.PI * 2;
    const v = 15 + 35 * Math.random();
    list.push({ x: s.x, y: s.y, vx: Math.cos(a) * v, vy: Math.sin(a) * v * 0.4, h: 3, vh: 70 + 80 * Math.random(),
      life: 0.6 + 0.4 * Math.random(), sc: 1 });
  }
}

function crashStep(dt) {
  const cr = s.cr;
  cr.t += dt;
  bodyStep(cr, dt);
  if (cr.saw) sawFly(cr, dt);
  for (const k of cr.skis) skiFly(k, dt);
  partsStep(cr.parts, dt);
  if (s.av) {
    avStep(dt);
    if (s.mode !== "crashing") return;
  }
  const long = cr.wet ? 1.6 : 1.3;
  if (cr.t <= long) return;
  const sawDone = !cr.saw || (cr.saw.rest >= 0 && cr.t - cr.saw.rest >= 0.35) || cr.t > 3;
  if (sawDone) over("crash");
}

function bodyStep(cr, dt) {
  const f = Math.exp(-3.2 * dt);
  cr.vx *= f;
  cr.vy *= f;
  s.x += cr.vx * dt;
  s.y += cr.vy * dt;
  cr.spin *= Math.exp(-2 * dt);
  cr.rot += cr.spin * dt;
  cr.vh -= CRASH_G * dt;
  cr.h += cr.vh * dt;
  if (cr.h > 0) return;
  cr.h = 0;
  if (cr.wet) {
    cr.vh = 0;
    if (cr.splash) return;
    cr.splash = true;
    splash(cr.parts);
    sfx("land");
    return;
  }
  if (cr.vh < -35) {
    cr.vh = -cr.vh * 0.45;
    burst(cr.parts, 6, 0.6, s.x, s.y);
    sfx("land");
  } else cr.vh = 0;
}

function fly(o, dt, slow) {
  const f = Math.exp(-slow * dt);
  o.vx *= f;
  o.vy *= f;
  o.x += o.vx * dt;
  o.y += o.vy * dt;
  o.vh -= CRASH_G * dt;
  o.h += o.vh * dt;
}

function sawFly(cr, dt) {
  const w = cr.saw;
  fly(w, dt, 2);
  w.spin *= Math.exp(-0.8 * dt);
  w.rot += w.spin * dt;
  if (w.h > 0) return;
  w.h = 0;
  if (w.vh < -35) {
    w.vh = -w.vh * 0.45;
    w.spin *= 0.6;
    burst(cr.parts, 5, 0.5, w.x, w.y);
    return;
  }
  w.vh = 0;
  if (w.rest < 0) {
    w.spin *= 0.2;
    w.rest = cr.t;
  }
}

function skiFly(k, dt) {
  fly(k, dt, 2);
  k.spin *= Math.exp(-2 * dt);
  k.rot += k.spin * dt;
  if (k.h > 0) return;
  k.h = 0;
  k.vh = k.vh < -40 ? -k.vh * 0.4 : 0;
}

function partsStep(list, dt) {
  const f = Math.exp(-2 * dt);
  let n = 0;
  for (const p of list) {
    p.life -= dt;
    if (p.life <= 0) continue;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vx *= f;
    p.vh -= 200 * dt;
    p.h = Math.max(0, p.h + p.vh * dt);
    list[n++] = p;
  }
  list.length = n;
}
