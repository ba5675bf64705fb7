// Frags: throwing them at helicopters, drones and lift riders, crafts that
// fall, riders that drop, and the explosions with their particles.
// s.gf frags in flight, s.fx particles, s.rings, s.flash, s.smk smoke of
// falling crafts, s.wrecks.

const FXMAX = 500;
const FRAG_REACH = 480;
const CRAFT_G = 170;
const CRAFT_Z = 38;
const DEBRIS = ["#2a2a2e", "#7a2218", "#d8402f", "#3a3a3e", "#ffd84a"];

function crafts() {
  const out = [];
  for (const c of [s.heli, s.rsc]) if (c && typeof c === "object" && !c.dying) out.push(c);
  return out;
}

function chairIndex(k) {
  return parseInt(String(k).split("_")[0], 10);
}

function fragTarget() {
  let best = null;
  let bd = FRAG_REACH;
  for (const c of crafts()) {
    const d = Math.hypot(c.x - s.x, c.y - s.y);
    if (d < bd) {
      bd = d;
      best = { craft: c };
    }
  }
  if (!s.trick && !s.lift) return best ? { ...best, d: bd } : null;
  const lb = s.lb || {};
  for (const c of chairsNear()) {
    if (lb[c.k]) continue;
    const d = Math.hypot(c.x - s.x, c.y - s.y);
    if (d < bd) {
      bd = d;
      best = { ck: c.k };
    }
  }
  return best ? { ...best, d: bd } : null;
}

function throwGrenade() {
  if (s.mode !== "play" || PAUSED || !((s.gren | 0) > 0)) return false;
  const tg = fragTarget();
  if (!tg) {
    sayLine2(s.trick || s.lift ? "Nothing to hit nearby" : "No helicopter nearby", 1.5);
    return false;
  }
  const T = 0.55 + tg.d / 420;
  const g = { x0: s.x, y0: s.y, tx: 0, ty: 0, u: 0, T, craft: tg.craft || null, ck: tg.ck || null,
    eh: tg.ck ? 10 : CRAFT_Z };
  fragAim(g, T);
  if (!Array.isArray(s.gf)) s.gf = [];
  s.gf.push(g);
  s.gren -= 1;
  sfx("throw");
  return true;
}

// Where the frag will meet its target after the time left; lead is 1 when
// throwing and 0.6 while refining in flight.
function fragAim(g, left, lead = 1) {
  if (g.ck) {
    const c = chairAt(chairIndex(g.ck), (s.anim || 0) + left);
    g.tx = c.x;
    g.ty = c.y;
    return;
  }
  const c = g.craft;
  g.tx = c.x + lead * (c.vx || 0) * left;
  g.ty = c.y + lead * (c.vy || 0) * left;
}

function grenadeStep(dt) {
  boxSteps();
  craftVel(dt);
  fragsFly(dt);
  craftsFall(dt);
  smokeStep(dt);
  fxStep(dt);
  wreckAge(dt);
}

// Smoothed velocities of the helicopters, for leading a throw.
function craftVel(dt) {
  if (!(dt > 0)) return;
  for (const c of crafts()) {
    if (c.px != null) {
      c.vx = 0.6 * (c.vx || 0) + 0.4 * ((c.x - c.px) / dt);
      c.vy = 0.6 * (c.vy || 0) + 0.4 * ((c.y - c.py) / dt);
    }
    c.px = c.x;
    c.py = c.y;
  }
}

function fragsFly(dt) {
  if (!Array.isArray(s.gf) || !s.gf.length) return;
  let n = 0;
  for (const g of s.gf) {
    g.u = Math.min(1, g.u + dt / g.T);
    const left = (1 - g.u) * g.T;
    if (g.ck || (g.craft && !g.craft.dying)) fragAim(g, left, 0.6);
    if (g.u < 1) {
      s.gf[n++] = g;
      continue;
    }
    fragBlast(g);
  }
  s.gf.length = n;
}

function fragBlast(g) {
  spawnBoom(g.tx, g.ty, g.eh, 1, false);
  sfx("boom");
  const lb = hitMap();
  for (const c of chairsNear()) {
    if (lb[c.k] || Math.hypot(c.x - g.tx, c.y - g.ty) >= 14) continue;
    lb[c.k] = { t: 0, burn: 0, fallen: false, rock: false, saw: false };
    dropRider(c.k, false);
    s.style = (s.style || 0) + RIDER_PTS;
    say2Side("Frag out! +" + RIDER_PTS, 1.8);
    unlock("fragrider");
  }
  for (const c of crafts()) {
    if (Math.hypot(c.x - g.tx, c.y - g.ty) >= 30) continue;
    craftFall(c);
    craftKill(c);
  }
}

function craftKill(c) {
  if (c !== s.heli && c.drone) {
    s.droneK = (s.droneK || 0) + 1;
    if (s.droneK >= 5) unlock("dronebust");
    sayLine2("Drone destroyed!", 3);
    return;
  }
  unlock("heliboom");
  s.heliKills = (s.heliKills || 0) + 1;
  if (s.heliKills >= 5) unlock("rotorbust");
  sayLine2(c === s.heli ? "Fire helicopter destroyed!" : "Rescue helicopter destroyed!", 3);
}

// Any craft's fall, from a frag or from lightning; counts nothing.
function craftFall(c) {
  if (!c || c.dying) return;
  if (typeof c.z !== "number") c.z = CRAFT_Z;
  c.dying = { vz: 0, puff: 0 };
}

function craftsFall(dt) {
  for (const c of [s.heli, s.rsc]) {
    if (!c || typeof c !== "object" || !c.dying) continue;
    const f = c.dying;
    // The exact parabola, so the fall takes the same time at any frame rate.
    c.z -= f.vz * dt + 0.5 * CRAFT_G * dt * dt;
    f.vz += CRAFT_G * dt;
    c.x += 26 * ((c.dir || c.side || 1) < 0 ? -1 : 1) * dt;
    f.puff -= dt;
    while (f.puff <= 0) {
      f.puff += 0.05;
      smokePuff(c.x, c.y, Math.max(0, c.z));
    }
    if (c.z <= 0) craftDown(c);
  }
}

function smokePuff(x, y, h) {
  if (!Array.isArray(s.smk)) s.smk = [];
  s.smk.push({ x, y, h, age: 0 });
}

function smokeStep(dt) {
  if (!Array.isArray(s.smk) || !s.smk.length) return;
  let n = 0;
  for (const p of s.smk) {
    p.age += dt;
    p.h += 10 * dt;
    if (p.age < 1.1) s.smk[n++] = p;
  }
  s.smk.length = n;
}

function craftDown(c) {
  c.z = 0;
  const rescue = c !== s.heli;
  if (!Array.isArray(s.wrecks)) s.wrecks = [];
  s.wrecks.push({ x: c.x, y: c.y, t: 0, med: rescue });
  spawnBoom(c.x, c.y, 0, 2, true);
  sfx("boom");
  if (!rescue) {
    s.heli = null;
    s.wd = [];
    s.heliT = HELI_WAIT;
    return;
  }
  const b = c.body;
  if (b && typeof b === "object") {
    if (c.ph === "leave") {
      b.x = c.x;
      b.y = c.y;
    }
    b.rise = 0;
  }
  s.rsc = null;
}

function wreckAge(dt) {
  for (const w of s.wrecks || []) w.t = (w.t || 0) + dt;
}

// The rider of chair k falls as an other skier: burning, or knocked down
// by a rock; the chainsaw kills outright.
function dropRider(k, byRock, dead) {
  const lb = hitMap();
  const hit = lb[k] || (lb[k] = { t: 0, burn: 0, fallen: false, rock: !!byRock, saw: !!dead });
  hit.fallen = true;
  hit.t = 0;
  const c = chairAt(chairIndex(k), s.anim || 0);
  const r = rider(c.seed);
  const n = {
    x: c.x, y: c.y + 4, a: 0, target: 0, t: 1, vb: 45, crash: 0, burn: 0, dead: false, cookT: 0, h: 16, vh: 0,
    bk: "", rise: 0, rm: r.rb < 0.3, c: 0, sh: r.jacket, hat: r.hat, skin: r.skin, skis: r.skis, bp: false, gone: 0,
  };
  if (dead) n.dead = true;
  else if (byRock) n.crash = 4;
  else n.burn = 1.3;
  if (!Array.isArray(s.npcs)) s.npcs = [];
  s.npcs.push(n);
  return n;
}

// ---- explosions

// Past FXMAX particles further ones are dropped; debris lying on old
// wrecks makes room first, so a long run still gets its explosions.
function fxPart(k, x, y, h, sp, vh, life, yk) {
  if (!Array.isArray(s.fx)) s.fx = [];
  if (s.fx.length >= FXMAX) {
    const old = s.fx.findIndex((p) => p.rest);
    if (old < 0) return null;
    s.fx.splice(old, 1);
  }
  const a = 6.2832 * Math.random();
  const p = { k, x, y, h, vx: Math.cos(a) * sp, vy: Math.sin(a) * sp * yk, vh, age: 0, life };
  s.fx.push(p);
  return p;
}

function spawnBoom(x, y, h, size, wreck) {
  s.flash = { x, y, h, age: 0 };
  if (!Array.isArray(s.rings)) s.rings = [];
  s.rings.push({ x, y, h, age: 0, size });
  for (let i = 0; i < 14 * size; i++) {
    const sp = (18 + 34 * Math.random()) * size * 0.8;
    fxPart("f", x, y, h, sp, 0.7 * sp * Math.sin(Math.PI * Math.random()) + 8, 0.35 + 0.45 * Math.random(), 0.55);
  }
  for (let i = 0; i < 7 * size; i++) {
    fxPart("s", x, y, h, 6 + 14 * Math.random(), 10 + 16 * Math.random(), 1.1 + Math.random(), 0.5);
  }
  for (let i = 0; i < 10 * size; i++) {
    fxPart("p", x, y, h, 40 + 60 * Math.random(), 20 + 60 * Math.random(), 0.3 + 0.4 * Math.random(), 0.5);
  }
  if (!wreck) return;
  for (let i = 0; i < 12; i++) {
    const p = fxPart("d", x, y, h, 30 + 45 * Math.random(), 40 + 70 * Math.random(), Infinity, 0.5);
    if (p) p.c = DEBRIS[i % DEBRIS.length];
  }
}

const FX_RISE = { f: 60, s: 14, p: -220, d: -260 };

function fxStep(dt) {
  if (s.flash) {
    s.flash.age += dt;
    if (s.flash.age >= 0.12) s.flash = null;
  }
  if (Array.isArray(s.rings)) s.rings = s.rings.filter((r) => (r.age += dt) < 0.3);
  if (!Array.isArray(s.fx) || !s.fx.length) return;
  const f = Math.pow(0.06, dt);
  let n = 0;
  for (const p of s.fx) {
    p.age += dt;
    if (p.age >= p.life) continue;
    s.fx[n++] = p;
    if (p.rest) continue;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vx *= f;
    p.vy *= f;
    p.vh += FX_RISE[p.k] * dt;
    if (p.k === "f" || p.k === "s") p.vh *= f;
    p.h = Math.max(0, p.h + p.vh * dt);
    // Debris stays where it lands, on the wreck.
    if (p.k === "d" && p.h <= 0 && p.vh < 0) p.rest = true;
  }
  s.fx.length = n;
}
