// Other skiers on the slope (robots once the chainsaw feat is done), and the
// helicopter or drone that comes for one lying still beside the player.

const NPC_MAX = 2;
const NPC_EVERY = 14;
const NPC_END = 99990 * M;
const NPC_DOWN = 1e9;
const NPC_SLIDE = 0.6;
const NPC_JUMP = 120;
const NPC_G = 300;
const NPC_OUT = 24;
const NPC_GONE = 4;
const ROBO_KILLS = 10;
const ROBOS_NEXT = { robots: "humans", humans: "mix", mix: "robots" };
const ROBOS_NAME = { robots: "Robots", humans: "Humans", mix: "Mix" };
const RSC_WAIT = 10;
const RSC_NEAR_X = 30;
const RSC_NEAR_Y = 26;
const RSC_STILL = 5;
const RSC_HOIST = 34;

let NPC_HUE = 0;

// The five shades of a jacket whose hue moves well away from the last one.
function randShirt() {
  NPC_HUE = (NPC_HUE + 60 + 240 * Math.random()) % 360;
  const sat = 0.7 + 0.2 * Math.random();
  const light = 0.46 + 0.08 * Math.random();
  return tones(hsl2hex(NPC_HUE, sat, light));
}

// Just below the view, heading straight down.
function npcNew() {
  const x = Math.max(-XSAFE, Math.min(XSAFE, s.x + (Math.random() - 0.5) * 1.3 * W));
  const y = s.y + H * Math.max(0.7, 1 - VF) + 44 + 30 * Math.random();
  return {
    x, y, a: 0, target: 0, t: 2 * Math.random(), vb: 70 + 50 * Math.random(),
    crash: 0, burn: 0, dead: false, cookT: 0, h: 0, vh: 0, bk: "", rise: 0,
    rm: Math.random() < 0.3, c: Math.floor(6 * Math.random()), sh: randShirt(), bp: false, gone: 0,
  };
}

function npcStep(dt) {
  if (s.y >= NPC_END) {
    s.npcs = [];
    return;
  }
  if (!Array.isArray(s.npcs)) s.npcs = [];
  const list = s.npcs;
  if (NP === 1 && list.length < NPC_MAX && Math.random() < dt / NPC_EVERY) list.push(npcNew());
  for (let i = list.length - 1; i >= 0; i--) {
    const n = list[i];
    n.x = Math.max(-XSAFE, Math.min(XSAFE, n.x));
    if (s.av && s.av.y - n.y > 2) {
      list.splice(i, 1);
      continue;
    }
    npcMove(n, i, dt);
    npcAir(n, dt);
    if (npcOut(n, dt)) list.splice(i, 1);
  }
}

function npcMove(n, i, dt) {
  if (n.crash > 0 && !n.dead && !(n.burn > 0)) npcSlide(n, i, dt);
  if (n.dead) {
    n.cookT = (n.cookT || 0) + dt;
    return;
  }
  if (n.burn > 0) {
    npcBurn(n, i, dt);
    return;
  }
  if (n.crash > 0) {
    if (n.crash >= NPC_DOWN) return;
    n.crash -= dt;
    if (n.crash > 0) return;
    n.crash = 0;
    n.a = 0;
    n.fs = 0;
    n.ft = 0;
    return;
  }
  npcSki(n, dt);
}

// Fallen: it notes the side it falls to and slides on a little.
function npcSlide(n, i, dt) {
  if (!n.fs) {
    n.fs = n.a > 0.05 ? 1 : n.a < -0.05 ? -1 : i % 2 ? 1 : -1;
    n.ft = 0;
  }
  if (n.ft >= NPC_SLIDE) return;
  const v = 0.55 * n.vb * (1 - n.ft / NPC_SLIDE);
  n.x += Math.sin(n.a) * v * dt;
  n.y += Math.cos(n.a) * v * dt;
  n.ft += dt;
}

function npcBurn(n, i, dt) {
  n.burn -= dt;
  if (!(n.crash > 0)) {
    n.a = 0.9 * Math.sin(14 * (s.anim || 0) + 2 * i);
    const v = 1.5 * n.vb;
    n.x += Math.sin(n.a) * v * dt;
    n.y += Math.cos(n.a) * v * dt;
  }
  if (n.burn > 0) return;
  n.burn = 0;
  n.dead = true;
  n.cookT = 0;
  STAT.cooked = (STAT.cooked || 0) + 1;
  s.cookedRun = (s.cookedRun || 0) + 1;
  // At 4 or more: counts that grew in two-player runs award on the next one.
  if (STAT.cooked >= 4) unlock("chef");
  saveProfile();
}

function npcSki(n, dt) {
  n.t -= dt;
  if (n.t <= 0) {
    n.t = 1 + 2.2 * Math.random();
    n.target = Math.random() < 0.2 ? (Math.random() - 0.5) * 2.4 : (Math.random() - 0.5) * 1.1;
  }
  const votes = npcScan(n);
  if (n.crash > 0) return;
  if (votes) {
    n.target = votes > 0 ? 0.85 : -0.85;
    n.t = 0.6;
  }
  n.a += Math.max(-1, Math.min(1, 3 * (n.target - n.a))) * 1.6 * dt;
  const v = n.vb * (1 - 0.35 * Math.abs(n.a));
  n.x += Math.sin(n.a) * v * dt;
  n.y += Math.cos(n.a) * v * dt;
}

// Crashes it into a tree, dead tree or rock it touches; returns its votes to
// steer away from those ahead (positive: steer right). Ramps launch it.
function npcScan(n) {
  const cx = Math.floor(n.x / CX);
  const cy = Math.floor(n.y / CY);
  let votes = 0;
  for (let j = cy - 1; j <= cy + 2; j++) {
    for (let i = cx - 1; i <= cx + 1; i++) {
      const o = obs(i, j);
      if (!o) continue;
      const dx = n.x - o.x;
      const dy = n.y - o.y;
      if (o.t === 4) {
        if (j <= cy + 1) npcRamp(n, o, dx, o.y - n.y);
        continue;
      }
      if (o.t > 2) continue;
      const rock = o.t === 2;
      if (Math.abs(dx) < (rock ? 9 : 7.5) && Math.abs(dy) < (rock ? 4.5 : 3)) {
        n.crash = NPC_DOWN;
        return 0;
      }
      const ahead = o.y - n.y;
      if (ahead > 0 && ahead < 30 && Math.abs(dx) < OHW(o) + 5) votes += o.x > n.x ? -1 : 1;
    }
  }
  return votes;
}

function npcRamp(n, o, dx, ahead) {
  if (n.h > 0 || n.vh > 0) return;
  if (Math.abs(dx) < 10 && ahead > -1 && ahead <= 4 && o.k !== n.bk) {
    n.bk = o.k;
    n.vh = NPC_JUMP;
  }
}

function npcAir(n, dt) {
  if (!(n.h > 0) && !(n.vh > 0)) return;
  n.h += n.vh * dt;
  n.vh -= NPC_G * dt;
  if (n.h <= 0) {
    n.h = 0;
    n.vh = 0;
  }
}

// True once it should go: 4 s out of view, or at once when far away.
function npcOut(n, dt) {
  const dx = Math.abs(n.x - s.x);
  const dy = n.y - s.y;
  const out = dy < -H * VF - NPC_OUT || dy > H * (1 - VF) + NPC_OUT || dx > W / 2 + NPC_OUT;
  if (!out) {
    n.gone = 0;
    return false;
  }
  n.gone = (n.gone || 0) + dt;
  return n.gone > NPC_GONE || dy < -2 * H || dy > 3 * H || dx > 3 * W;
}

// Robots: once 10 people fell to the chainsaw, the Skiers setting decides.
function robotsUnlocked() {
  return !!GOT.robo;
}

function robotOf(n) {
  if (!robotsUnlocked() || ROBOS === "humans") return false;
  return ROBOS === "robots" || !!n.rm;
}

function robotLift(r) {
  return robotsUnlocked() && (ROBOS === "robots" || (ROBOS === "mix" && r.rb < 0.3));
}

function robotLabel() {
  const b = document.getElementById("bRob");
  if (!b) return;
  b.textContent = "Skiers: " + ROBOS_NAME[ROBOS];
  b.hidden = !robotsUnlocked();
}

function robotBtn() {
  ROBOS = ROBOS_NEXT[ROBOS] || "robots";
  lsSet(KP + "robots", ROBOS);
  robotLabel();
}

// Shown when the kill that unlocks the robots happens.
function robotNews() {
  robotLabel();
  if (ROBOS === "robots") say2("The skiers have been replaced by robots!", 3);
  else if (ROBOS === "mix") say2("Some of the skiers are robots now!", 3);
}

function robKill(n) {
  if (!robotOf(n)) return;
  s.robK = (s.robK || 0) + 1;
  if (s.robK >= ROBO_KILLS) unlock("vodi");
}

// The first other skier down for good or dead beside a player who stands
// still; a rescue comes after 10 s of waiting there.
function rescueWatch(dt) {
  if (s.mode !== "play" || s.lift || s.rsc) {
    s.rscW = 0;
    return;
  }
  const body = rescueBody();
  if (!body) {
    s.rscW = 0;
    return;
  }
  s.rscW = (s.rscW || 0) + dt;
  if (s.rscW >= RSC_WAIT) rescueStart(body);
}

function rescueBody() {
  if (!(s.v < RSC_STILL) || s.crash || !Array.isArray(s.npcs)) return null;
  for (const n of s.npcs) {
    if (!(n.crash >= NPC_DOWN || n.dead) || n.rise > 0) continue;
    if (Math.abs(n.x - s.x) < RSC_NEAR_X && Math.abs(n.y - s.y) < RSC_NEAR_Y) return n;
  }
  return null;
}

function rescueStart(body) {
  const side = Math.random() < 0.5 ? -1 : 1;
  const drone = robotOf(body);
  s.rscW = 0;
  s.rsc = { x: s.x + side * 0.9 * W, y: s.y - 0.2 * H, dir: -side, side, body, ph: "go", t: 0, drone, vx: 0, vy: 0 };
  sfx("heli");
  say2(drone ? "A drone is coming for the fallen robot" : "Helicopter dispatched for the fallen skier", 3);
}

function rescueStep(dt) {
  const r = s.rsc;
  if (!r || r.dying) return;
  const list = Array.isArray(s.npcs) ? s.npcs : [];
  const at = list.indexOf(r.body);
  if (at < 0) {
    s.rsc = null;
    return;
  }
  if (r.ph === "go") rescueGo(r, dt);
  else if (r.ph === "lift") rescueLift(r, dt);
  else if (rescueLeave(r, dt)) {
    list.splice(list.indexOf(r.body), 1);
    s.rsc = null;
  }
}

function rescueGo(r, dt) {
  const b = r.body;
  const dx = b.x - r.x;
  const dy = b.y + 4 - r.y;
  const d = Math.hypot(dx, dy);
  if (Math.abs(dx) > 8) r.dir = Math.sign(dx);
  if (d < 4) {
    r.ph = "lift";
    r.t = 0;
    return;
  }
  const step = Math.min(d, Math.min(125, 2.2 * d) * dt);
  r.x += (dx / d) * step;
  r.y += (dy / d) * step;
}

function rescueLift(r, dt) {
  r.t += dt;
  r.body.rise = Math.min(RSC_HOIST, Math.max(0, ((r.t - 0.5) / 1.2) * RSC_HOIST));
  if (r.t >= 1.7) {
    r.ph = "leave";
    r.dir = r.side;
  }
}

// Out the way it came, climbing, with the body; true once well out of view.
function rescueLeave(r, dt) {
  r.x += r.side * 140 * dt;
  r.y -= 8 * dt;
  const b = r.body;
  b.x = r.x;
  b.y = r.y - 4;
  b.rise = RSC_HOIST;
  return r.side * (r.x - s.x) > 0.7 * W;
}
