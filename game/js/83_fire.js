// Fire: the breath's flames, burning trees and signs, the fire helicopter
// with its water, and the rain that puts fires out.
// s.fl flames, s.tb tree fires and s.tbn how often each tree was lit,
// s.sg sign fires, s.wd water drops, s.lb chairs hit (by chair key).

const FIRE_MAX_AGE = 20;
const FIRE_BURNS = 5;
const SIGN_DOWN = 6;
const TREE_DOOM = 3;
const HELI_V = 87.5;
const HELI_FAST = 140;
const HELI_WAIT = 20;
const HELI_CALL = 30;
const WATER_G = 260;
const WATER_OUT = 0.27;
const WATER_GAP = 0.3;
const RIDER_PTS = 250;

function fireMap(key) {
  if (!s[key]) s[key] = dict();
  return s[key];
}

function hitMap() {
  return fireMap("lb");
}

function runBusy() {
  return s.mode === "play" || s.mode === "crashing";
}

function fireStep(dt) {
  if (!Array.isArray(s.fl)) s.fl = [];
  if (firing && flameOk() && s.mode === "play" && !s.lift && !s.crash) breathe(dt);
  flamesMove(dt);
  fireAge(dt);
  if (s.fl.length || burningAny()) spread(dt);
  chairsCount(dt);
}

function breathe(dt) {
  const n = Math.random() < 0.5 ? 8 : 9;
  const h0 = dAng(s.dir);
  const [mx, my] = mouthOff(Math.sin(h0));
  for (let i = 0; i < n; i++) {
    const a = h0 + (Math.random() - 0.5) * 0.28;
    const v = (150 + 0.7 * s.v) * 1.3 * (0.85 + 0.3 * Math.random());
    const f = {
      x: s.x + mx, y: s.y, h: Math.max(0, s.z) - my, vx: Math.sin(a) * v, vy: Math.cos(a) * v,
      vh: 8 + 22 * Math.random(), a: 0, m: 0.28 + 0.16 * Math.random(), ph: 6.2832 * Math.random(), air: s.z > 10,
    };
    flameMove(f, 0.5 * dt * Math.random());
    s.fl.push(f);
  }
}

function flameMove(f, dt) {
  f.x += f.vx * dt;
  f.y += f.vy * dt;
  f.h += f.vh * dt;
  f.a += dt;
}

function flamesMove(dt) {
  let n = 0;
  // The chairs in reach, worked out once a step and only for airborne flames.
  let chairs = null;
  const near = () => chairs || (chairs = chairsNear());
  for (const f of s.fl) {
    flameMove(f, dt);
    if (f.a >= f.m) continue;
    flameHits(f, near);
    s.fl[n++] = f;
  }
  s.fl.length = n;
}

function npcsOf() {
  return Array.isArray(s.npcs) ? s.npcs : [];
}

function setAlight(n) {
  if (n.dead || n.burn > 0) return;
  n.burn = 1.6;
}

function flameHits(f, near) {
  for (const n of npcsOf()) if (Math.abs(n.x - f.x) < 7 && Math.abs(n.y - f.y) < 8) setAlight(n);
  if (!f.air) return;
  const lb = hitMap();
  for (const c of near()) {
    if (lb[c.k] || Math.abs(c.x - f.x) >= 8 || Math.abs(c.y - f.y) >= 10) continue;
    lb[c.k] = { t: 0.6, burn: 0.6, fallen: false, rock: false, saw: false };
    s.style = (s.style || 0) + RIDER_PTS;
    say2Side("Flying inferno! +" + RIDER_PTS, 1.8);
    sfx("flip");
  }
}

function fireAge(dt) {
  const tb = fireMap("tb");
  for (const k in tb) tb[k].age = Math.min(FIRE_MAX_AGE, tb[k].age + dt);
}

function burning(f) {
  return f.age < FIRE_BURNS;
}

function spreading(f) {
  return f.age >= 1.2 && f.age < FIRE_BURNS;
}

function burningAny() {
  const tb = fireMap("tb");
  for (const k in tb) if (burning(tb[k])) return true;
  return false;
}

// Trees that can catch fire: living grid trees of the 7 by 7 cells around
// the skier and the path trees, never at sea.
function flammable() {
  const out = s.y < TREE_END ? cellObs(s.x, s.y, 3).filter((o) => o.t === 0 && o.y < TREE_END) : [];
  for (const o of s.pobs || []) {
    if (o.t === 0 && o.y < TREE_END && obOk(o) && !(s.cut && s.cut[o.k])) out.push(o);
  }
  return out;
}

function spread(dt) {
  const tb = fireMap("tb");
  const hot = [];
  for (const k in tb) if (spreading(tb[k])) hot.push(tb[k]);
  for (const o of flammable()) {
    if (tb[o.k]) continue;
    const byFlame = s.fl.some((f) => Math.abs(f.x - o.x) < 8 && Math.abs(f.y - o.y) < 8);
    const byTree = !byFlame && hot.some((f) => Math.abs(f.x - o.x) < 30 && Math.abs(f.y - o.y) < 30);
    if (byFlame || (byTree && Math.random() < 0.5 * dt)) igniteTree(tb, o);
  }
  for (const f of hot) {
    for (const n of npcsOf()) if (Math.abs(n.x - f.x) < 12 && Math.abs(n.y - f.y) < 8) setAlight(n);
  }
}

function igniteTree(tb, o) {
  const counts = fireMap("tbn");
  const lit = (counts[o.k] || 0) + 1;
  counts[o.k] = lit;
  tb[o.k] = { age: 0, x: o.x, y: o.y, doomed: lit >= TREE_DOOM };
  s.treesBurnt = (s.treesBurnt || 0) + 1;
  s.burnAll = (s.burnAll || 0) + 1;
  if (s.burnAll >= 500) unlock("smokey");
  if (s.treesBurnt >= 20 && !s.ffSaid) {
    s.ffSaid = 1;
    sfx("alarm");
    sayLine2("Forest fire! 20 trees burned", 3);
  }
  if (s.treesBurnt >= HELI_CALL && !s.heli && !s.av) spawnFireHeli();
}

// Puts out the fire of map key k (tree fires or sign fires).
function fireOut(key, k) {
  const m = fireMap(key);
  if (!m[k]) return;
  delete m[k];
  const n = key === "tb" ? "treesBurnt" : "signsBurnt";
  s[n] = Math.max(0, (s[n] || 0) - 1);
}

// Chairs marked by a flame or a rock count down, then the rider falls.
function chairsCount(dt) {
  const lb = s.lb;
  if (!lb) return;
  for (const k in lb) {
    const c = lb[k];
    if (c.burn > 0) c.burn = Math.max(0, c.burn - dt);
    if (c.fallen || !(c.t > 0)) continue;
    c.t -= dt;
    if (c.t <= 0) dropRider(k, c.rock);
  }
}

// ---- signs

function signBurnt(g) {
  const f = s.sg && s.sg[g.k];
  return !!f && f.age >= SIGN_DOWN;
}

function signStep(dt) {
  if (!runBusy()) return;
  const sg = fireMap("sg");
  for (const k in sg) sg[k].age = Math.min(FIRE_MAX_AGE, sg[k].age + dt);
  const tb = fireMap("tb");
  const hot = [];
  for (const k in tb) if (spreading(tb[k])) hot.push(tb[k]);
  const flames = s.fl || [];
  if (!flames.length && !hot.length) return;
  for (const g of signsNear()) {
    if (sg[g.k]) continue;
    const byFlame = flames.some((f) => Math.abs(f.x - g.x) < 9 && Math.abs(f.y - g.y) < 8);
    const byTree = !byFlame && hot.some((f) => Math.abs(f.x - g.x) < 26 && Math.abs(f.y - g.y) < 26);
    if (!byFlame && !(byTree && Math.random() < 0.4 * dt)) continue;
    sg[g.k] = { age: 0, x: g.x, y: g.y };
    s.signsBurnt = (s.signsBurnt || 0) + 1;
  }
}

// ---- rain: burning trees and young sign fires go out after a while

function rainStep(dt) {
  if (!RAIN || !runBusy()) return;
  rainOn("tb", dt, (f) => !f.doomed && burning(f), burning);
  rainOn("sg", dt, (f) => f.age < 4, (f) => f.age < SIGN_DOWN);
}

function rainOn(key, dt, timed, stillLit) {
  const m = fireMap(key);
  for (const k of Object.keys(m)) {
    const f = m[k];
    if (f.rain == null) {
      if (timed(f)) f.rain = 1.5 + 3 * Math.random();
      continue;
    }
    f.rain -= dt;
    if (f.rain > 0) continue;
    if (stillLit(f)) fireOut(key, k);
    else f.rain = undefined;
  }
}

// ---- the fire helicopter

function spawnFireHeli() {
  const side = Math.random() < 0.5 ? -1 : 1;
  s.heli = { x: s.x + side * 0.9 * W, y: s.y - 0.2 * H, z: 38, dir: -side, vx: 0, vy: 0, t: 0, wt: 0, ox: 0, oy: 0,
    out: 0, drip: 0 };
  s.heliT = 0;
  sfx("heli");
  sayLine2("Fire rescue has been dispatched", 3);
}

function heliStep(dt) {
  waterStep(dt);
  if (!s.heli) {
    heliReturn(dt);
    return;
  }
  const h = s.heli;
  if (h.dying || !runBusy()) return;
  h.t += dt;
  const fire = fireAim(h);
  const aim = fire || wanderAim(h, dt);
  heliOut(h, dt);
  const fast = !fire && h.out > 3;
  const dx = aim.x - h.x;
  const dy = aim.y - h.y;
  const d = Math.hypot(dx, dy);
  const step = Math.min(d, (fast ? HELI_FAST : HELI_V) * dt);
  if (d > 0) {
    h.x += (dx / d) * step;
    h.y += (dy / d) * step;
  }
  const vx = dt > 0 ? (d > 0 ? (dx / d) * step : 0) / dt : 0;
  if (Math.abs(vx) > 8) h.dir = vx > 0 ? 1 : -1;
  if (!fire && d - step < 6) h.wt = 0;
  if (fire && Math.hypot(fire.x - h.x, fire.y - h.y) < 16) heliDrip(h, dt);
}

// Once a shot-down helicopter has crashed, another comes after 20 s while
// 30 fires are still counted.
function heliReturn(dt) {
  if (!(s.heliT > 0)) return;
  s.heliT -= dt;
  if (s.heliT > 0) return;
  s.heliT = 0;
  if ((s.treesBurnt || 0) >= HELI_CALL && runBusy() && !s.av) spawnFireHeli();
}

function wanderAim(h, dt) {
  h.wt -= dt;
  if (h.wt <= 0) {
    h.wt = 1.2 + 3.8 * Math.random();
    h.ox = (Math.random() - 0.5) * Math.min(0.8 * W, 300);
    h.oy = 15 + 100 * Math.random();
  }
  return { x: s.x + h.ox + 10 * Math.sin(1.4 * h.t), y: s.y + h.oy + 7 * Math.sin(0.9 * h.t) };
}

function heliOut(h, dt) {
  const out = Math.abs(h.x - s.x) > W / 2 + 24 || Math.abs(h.y - s.y) > H / 2 + 44;
  h.out = out ? h.out + dt : 0;
}

// The nearest burning tree or sign, 4 units below it.
function fireAim(h) {
  let best = null;
  let bd = Infinity;
  const look = (m, lit) => {
    for (const k in m || {}) {
      const f = m[k];
      if (!lit(f)) continue;
      const d = Math.hypot(f.x - h.x, f.y + 4 - h.y);
      if (d < bd) {
        bd = d;
        best = { x: f.x, y: f.y + 4 };
      }
    }
  };
  look(s.tb, burning);
  look(s.sg, (f) => f.age < SIGN_DOWN);
  return best;
}

function heliDrip(h, dt) {
  h.drip -= dt;
  if (!Array.isArray(s.wd)) s.wd = [];
  while (h.drip <= 0) {
    h.drip += 0.03;
    s.wd.push({ x: h.x + (Math.random() - 0.5) * 8, y: h.y + (Math.random() - 0.5) * 5, h: 36, vh: 0 });
  }
}

function waterStep(dt) {
  if (!Array.isArray(s.wd) || !s.wd.length) return;
  let n = 0;
  for (const d of s.wd) {
    d.vh += WATER_G * dt;
    d.h -= d.vh * dt;
    if (d.h > 0) {
      s.wd[n++] = d;
      continue;
    }
    waterLands(d);
  }
  s.wd.length = n;
}

function waterLands(d) {
  const now = s.anim || 0;
  const wet = (key, lit) => {
    const m = fireMap(key);
    for (const k of Object.keys(m)) {
      const f = m[k];
      if (!lit(f) || Math.abs(f.x - d.x) >= 14 || Math.abs(f.y - d.y) >= 14) continue;
      if (f.wl == null || now - f.wl > WATER_GAP) f.w0 = now;
      f.wl = now;
      if (now - f.w0 >= WATER_OUT) fireOut(key, k);
    }
  };
  wet("tb", burning);
  wet("sg", (f) => f.age < SIGN_DOWN);
}
