// The carried powers: rocks, the chainsaw, the Beer Can; the Bell Collar
// and the Kippah. s.rk rocks in flight, s.rkf their fragments; s.cut cut
// trees by obstacle key, s.stumps, s.chips, s.gore pieces, s.blood splats.

const SAWMAX = 5;
const ROCK_G = 260;
const ROCK_GAP = 0.22;
const ROCK_PTS = 25;
const SAW_KILL_PTS = 100;
const SAW_TREE_PTS = 50;
const SPLAT_MAX = 160;
const METAL = ["#565f6b", "#7a8591", "#3b434d", "#9aa3ad"];
const REDS = ["#a01010", "#c81818", "#7a0c0c", "#d83030"];
const BAC_MAX = 0.3;
const BAC_UP = 0.025 / 1.5;
const BAC_DOWN = 0.025 / 3;

// The drink state of the swapped-in player: blood alcohol, cans drunk, the
// can hold timer, the can's raise (0..1, drawn), the sobering timer, and the
// time since the last hold.
let bac = 0;
let drunk = 0;
let beerT = 0;
let beerUp = 0;
let soberT = 0;
let dryT = 0;

function kippahOn() {
  return HATX === "kippah";
}

function flameOk() {
  return WP === "flame" && !!GOT.pyro && !kippahOn();
}

function snowOk() {
  return WP === "snow" && !!GOT.far;
}

function sawOk() {
  return WP === "saw" && !!GOT.smokey;
}

function sawLeft() {
  return Math.max(0, SAWMAX - (s.sawC || 0));
}

function sawLive() {
  return sawOk() && sawLeft() > 0;
}

function chargesText() {
  const n = sawLeft();
  if (n === 0) return "out of charges";
  return n === 1 ? "1 charge left" : n + " charges left";
}

function powerLive() {
  return s.mode === "play" && !PAUSED && !s.lift && !s.crash;
}

function bellRing() {
  if (!powerLive() || SCARF !== "bell") return;
  if (flameOk() || sawOk() || snowOk() || WP === "beer") return;
  sfx("bell");
}

function kosherTry() {
  if (WP !== "flame" || !GOT.pyro || !kippahOn()) return;
  say2("Tehillim 103:8", 3, "narrow");
}

// ---- rocks

function throwSnow(vx, vy) {
  if (!snowOk() || !powerLive()) return false;
  const now = s.anim || 0;
  if (s.rkAt != null && now - s.rkAt < ROCK_GAP) return false;
  s.rkAt = now;
  const sup = !!(s.trick && s.trick.name === "Superman");
  const x0 = s.x + (sup ? 14 : 0);
  const h0 = Math.max(0, s.z) + (sup ? 7 : 9);
  const wx = vx + Math.round(s.x) - Math.round(W / 2);
  const wy = vy + Math.round(s.y) - Math.round(H * VF);
  const dx = 1.3 * (wx - x0);
  const dy = 1.3 * (wy - s.y);
  const d = Math.max(12, Math.hypot(dx, dy));
  const T = Math.max(0.35, Math.min(1.1, d / 230));
  const hd = dAng(s.dir);
  if (!Array.isArray(s.rk)) s.rk = [];
  s.rk.push({
    x: x0, y: s.y, h: h0, vx: dx / T + 0.1 * s.v * Math.sin(0.9 * hd), vy: dy / T + 0.2 * s.v,
    vh: (4 - h0 + 0.5 * ROCK_G * T * T) / T, age: 0, trick: !!s.trick,
  });
  sfx("throw");
  return true;
}

function snowStep(dt) {
  rockFrags(dt);
  if (!Array.isArray(s.rk) || !s.rk.length) return;
  let n = 0;
  for (const r of s.rk) {
    r.age += dt;
    r.x += r.vx * dt;
    r.y += r.vy * dt;
    r.h += r.vh * dt - 0.5 * ROCK_G * dt * dt;
    r.vh -= ROCK_G * dt;
    const hit = rockHits(r);
    if (hit || r.h <= 0 || r.age >= 2) {
      if (hit || r.h <= 0) rockBurst(r);
      continue;
    }
    s.rk[n++] = r;
  }
  s.rk.length = n;
}

function rockPay() {
  s.style = (s.style || 0) + ROCK_PTS;
  const pick = Math.floor(3 * Math.random());
  const who = String(CHAR || "ombel");
  const word = pick === 0 ? "Evil " + who.charAt(0).toUpperCase() + who.slice(1) : pick === 1 ? "Smack" : "Headshot";
  say2Side(word + " +" + ROCK_PTS, 1.5);
}

function rockHits(r) {
  if (r.trick && r.h >= 4 && r.h <= 32) {
    const lb = hitMap();
    for (const c of chairsNear()) {
      if (lb[c.k] || Math.abs(c.x - r.x) >= 8 || Math.abs(c.y - r.y) >= 10) continue;
      lb[c.k] = { t: 0.15, burn: 0, fallen: false, rock: true, saw: false };
      rockPay();
      return true;
    }
  }
  if (r.h < -2 || r.h > 14) return false;
  for (const n of npcsOf()) {
    if (n.dead || Math.abs(n.x - r.x) >= 6 || Math.abs(n.y - r.y) >= 7) continue;
    if (!(n.burn > 0) && !(n.crash > 0)) n.crash = 4;
    if (!n.rocked) {
      n.rocked = 1;
      rockPay();
    }
    return true;
  }
  return false;
}

function rockBurst(r) {
  if (!Array.isArray(s.rkf)) s.rkf = [];
  for (let i = 0; i < 7; i++) {
    const a = 6.2832 * Math.random();
    const v = 20 + 30 * Math.random();
    s.rkf.push({ x: r.x, y: r.y, h: Math.max(0, r.h), vx: Math.cos(a) * v, vy: Math.sin(a) * v * 0.5,
      vh: 30 + 40 * Math.random(), age: 0 });
  }
}

function rockFrags(dt) {
  if (!Array.isArray(s.rkf) || !s.rkf.length) return;
  s.rkf = s.rkf.filter((p) => {
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vh -= ROCK_G * dt;
    p.h = Math.max(0, p.h + p.vh * dt);
    return p.age < 0.5;
  });
}

// ---- the chainsaw

function sawStep(dt) {
  chipsStep(dt);
  if (!firing || s.mode !== "play" || s.lift || s.crash || !sawOk()) return;
  if (sawLeft() <= 0) {
    firing = false;
    return;
  }
  if (s.z > 2) {
    if (s.trick) sawChairs();
    return;
  }
  sawSkiers();
  sawTrees();
}

function sawChairs() {
  const lb = hitMap();
  for (const c of chairsNear()) {
    if (sawLeft() <= 0) return;
    if (lb[c.k] || Math.abs(c.x - s.x) >= 16 || Math.abs(c.y - s.y) >= 14) continue;
    lb[c.k] = { t: 0, burn: 0, fallen: false, rock: false, saw: true };
    sawScore(dropRider(c.k, false, true));
  }
}

function sawSkiers() {
  for (const n of npcsOf()) {
    if (sawLeft() <= 0) return;
    const dy = n.y - s.y;
    if (n.dead || Math.abs(n.x - s.x) >= 16 || dy < -6 || dy > 18) continue;
    n.dead = true;
    n.burn = 0;
    n.cookT = 0;
    robKill(n);
    sawScore(n);
  }
}

function sawTrees() {
  const hit = (o) => {
    const dy = o.y - s.y;
    return Math.abs(o.x - s.x) < 14 && dy >= -6 && dy <= 16;
  };
  const list = s.y < TREE_END ? cellObs(s.x, s.y, 1).filter((o) => o.t <= 1 && o.y < TREE_END && hit(o)) : [];
  for (const o of s.pobs || []) {
    if (o.t <= 1 && o.y < TREE_END && obOk(o) && !(s.cut && s.cut[o.k]) && hit(o)) list.push(o);
  }
  for (const o of list) fell(o);
}

function fell(o) {
  if (!s.cut) s.cut = dict();
  s.cut[o.k] = 1;
  const burnt = !!(s.tb && s.tb[o.k]);
  fireOut("tb", o.k);
  if (!Array.isArray(s.stumps)) s.stumps = [];
  s.stumps.push({ x: o.x, y: o.y, side: hash(Math.trunc(o.x), Math.trunc(o.y), 96) < 0.5 ? -1 : 1, burnt });
  sawChips(o.x, o.y);
  s.treesCut = (s.treesCut || 0) + 1;
  s.style = (s.style || 0) + SAW_TREE_PTS;
  say2Side("Timber! +" + SAW_TREE_PTS + SEP_DOT + chargesText(), 1.4);
  sfx("land");
  noise(0.28, 1100, 0.35, "bandpass");
}

function sawChips(x, y) {
  if (!Array.isArray(s.chips)) s.chips = [];
  for (let i = 0; i < 34; i++) {
    const a = 6.2832 * Math.random();
    const v = 20 + 40 * Math.random();
    s.chips.push({ x, y, h: 4 + 10 * Math.random(), vx: Math.cos(a) * v, vy: Math.sin(a) * v * 0.5,
      vh: 30 + 50 * Math.random(), age: 0, life: 2.5, c: Math.random() < 0.5 ? "#e0c08e" : "#b98a54" });
  }
}

function sawScore(n) {
  s.sawn = (s.sawn || 0) + 1;
  s.style = (s.style || 0) + SAW_KILL_PTS;
  s.sawC = (s.sawC || 0) + 1;
  say2Side("Rip and Tear! +" + SAW_KILL_PTS + SEP_DOT + chargesText(), 1.4);
  sfx("land");
  noise(0.32, 1500, 0.4, "bandpass");
  if (n) sawGore(n);
  STAT.sawk = (STAT.sawk || 0) + 1;
  saveProfile();
  // At 10 or more: kills from two-player runs award on the next one.
  if (STAT.sawk < 10 || GOT.robo) return;
  unlock("robo");
  if (GOT.robo) robotNews();
}

function goreCols(n) {
  if (robotOf(n)) return METAL;
  const look = npcLook(n);
  return REDS.concat(REDS, [look.jacket[1] || REDS[0], look.skin]);
}

function sawGore(n) {
  const cols = goreCols(n);
  const pick = () => cols[Math.floor(Math.random() * cols.length)];
  if (!Array.isArray(s.gore)) s.gore = [];
  for (let i = 0; i < 46; i++) {
    const a = 6.2832 * Math.random();
    const v = 25 + 55 * Math.random();
    s.gore.push({ x: n.x, y: n.y, h: 4 + 8 * Math.random(), vx: Math.cos(a) * v, vy: Math.sin(a) * v * 0.5,
      vh: 40 + 60 * Math.random(), age: 0, life: 2.5, c: pick(), sz: Math.random() < 0.3 ? 2 : 1 });
  }
  if (!Array.isArray(s.blood)) s.blood = [];
  for (let i = 0; i < 14; i++) {
    s.blood.push({ x: n.x + (Math.random() - 0.5) * 24, y: n.y + (Math.random() - 0.5) * 12, c: pick() });
  }
  if (s.blood.length > SPLAT_MAX) s.blood.splice(0, s.blood.length - SPLAT_MAX);
}

function bitsStep(list, dt) {
  if (!Array.isArray(list) || !list.length) return list;
  const f = Math.exp(-1.5 * dt);
  return list.filter((p) => {
    p.age += dt;
    if (p.h > 0 || p.vh > 0) {
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      p.vx *= f;
      p.vy *= f;
      p.vh -= ROCK_G * dt;
      p.h = Math.max(0, p.h + p.vh * dt);
    }
    return p.age < p.life;
  });
}

function chipsStep(dt) {
  s.chips = bitsStep(s.chips, dt);
  s.gore = bitsStep(s.gore, dt);
}

// ---- the Beer Can

function beerStep(dt) {
  const hold = WP === "beer" && (lmbDown || padSq) && powerLive();
  if (hold) beerHold(dt);
  else beerRest(dt);
  if (cp === 0) beerShow();
}

function beerHold(dt) {
  beerUp = Math.min(1, beerUp + dt / 0.35);
  dryT = 0;
  const was = beerT;
  beerT += dt;
  bac = Math.min(BAC_MAX, bac + BAC_UP * dt);
  if (bac >= 0.2995) unlock("maxdrunk");
  if (was >= 2 || beerT < 2) return;
  drunk = Math.min(5, drunk + 1);
  say("Glug glug glug...", 2.5);
  soberT = 10;
  if (drunk >= 5) unlock("fivepm");
}

function beerRest(dt) {
  beerT = 0;
  beerUp = Math.max(0, beerUp - dt / 0.35);
  dryT += dt;
  if (dryT > 3) bac = Math.max(0, bac - BAC_DOWN * dt);
  if (drunk <= 0) return;
  soberT -= dt;
  if (soberT > 0) return;
  drunk -= 1;
  soberT = 7;
}

// The blur and the readout follow player 1: the view has one filter.
function beerShow() {
  const k = Math.min(1, bac / BAC_MAX);
  const c = document.getElementById("c");
  if (c) {
    const f = k > 0.01 ? "blur(" + (3.5 * k).toFixed(2) + "px)" + (k > 0.9 ? " saturate(1.35)" : "") : "";
    if (c.style.filter !== f) c.style.filter = f;
  }
  const e = document.getElementById("bac");
  if (!e) return;
  const on = bac > 0.0005 && (s.mode === "play" || s.mode === "crashing");
  if (on) e.textContent = "Drunkenness " + bac.toFixed(3);
  if (e.hidden === on) e.hidden = !on;
}

function beerReset() {
  bac = 0;
  drunk = 0;
  beerT = 0;
  beerUp = 0;
  soberT = 0;
  dryT = 0;
  if (cp === 0) beerShow();
}
