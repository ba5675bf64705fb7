// Everybody else: other skiers and lift riders (people or robots), the fox
// and the rabbit, birds, and the helicopters, the drone and their wrecks.

const NH = ["#2f6fe0", "#f2f2f2", "#d62828", "#2a2a2a", "#f2b21d", "#2fa84f"];
const NS = ["#f1c9a5", "#d9a273", "#8c5a3b"];
const NK = ["#1e3a8a", "#b91c1c", "#065f46", "#92400e", "#4c1d95", "#1f2937"];
const PANTS = "#223";
const POLES = "#555a66";
const ROBOT = { body: "#565f6b", top: "#7a8591", visor: "#0b0e12", jaw: "#3b434d", eye: "#ff2a1a", off: "#2a0c0b" };
const CHAR1 = "#17110d";
const CHAR2 = "#2a211a";
const CHAR3 = "#0e0b09";

// Opacity of other skiers: they fade out over the last 90 m before the beach.
function npcAlpha() {
  const m = (s.y || 0) / M;
  if (m < 99900) return 1;
  return clampN(1 - (m - 99900) / 90, 0, 1);
}

// Colours of a skier: jacket shades, hat, skin, skis.
function npcLook(n) {
  const c = clampN(Math.floor(n.c || 0), 0, 5);
  let jacket = Array.isArray(n.sh) ? n.sh : Array.isArray(n.jacket) ? n.jacket : null;
  if (!jacket) jacket = tones(hsl2hex(60 * c, 0.8, 0.5));
  return {
    jacket,
    hat: n.hat || NH[c],
    skin: n.skin || NS[c % 3],
    skis: n.skis || NK[c],
  };
}

function npcRobot(n) {
  return !!robotOf(n);
}

function npcDraw(n, x, y) {
  const a = npcAlpha();
  if (a <= 0) return;
  const keep = cur.globalAlpha;
  cur.globalAlpha = keep * a;
  try {
    npcPose(n, x, y);
  } finally {
    cur.globalAlpha = keep;
  }
}

function npcPose(n, x, y) {
  const look = npcLook(n);
  const robot = npcRobot(n);
  if (n.dead) {
    npcBurnt(n, x, y);
    return;
  }
  if (typeof n.ft === "number" && n.ft < 0.51) {
    npcTumble(n, x, y, look, n.ft);
    return;
  }
  if (n.crash > 0) {
    npcLying(x, y, look, robot);
    return;
  }
  npcSkiing(n, x, y, look, robot);
}

function npcSkiing(n, x, y, look, robot) {
  const a = n.a || 0;
  const vx = Math.sin(a);
  const vy = Math.cos(a);
  const t = s.anim || 0;
  for (const off of [-2, 1]) {
    const px = x + off * vy;
    const py = y - off * vx;
    L(px - 5 * vx, py - 5 * vy, px + 5 * vx, py + 5 * vy, look.skis);
  }
  R(x - 2, y - 3, 1, 3, PANTS);
  R(x + 1, y - 3, 1, 3, PANTS);
  L(x - 3, y - 8, x - 4, y, POLES);
  L(x + 3, y - 8, x + 4, y, POLES);
  const j = look.jacket;
  R(x - 2, y - 10, 5, 7, robot ? ROBOT.body : j[1]);
  R(x - 1, y - 10, 3, 7, robot ? ROBOT.top : j[2]);
  R(x, y - 9, 1, 5, robot ? ROBOT.body : j[3]);
  const sw = Math.round(Math.sin(9 * t + (n.c || 0)));
  R(x + 3, y - 9 + sw, 1, 3, robot ? ROBOT.top : j[1]);
  npcHead(x, y, a, look, robot, t);
}

function npcHead(x, y, a, look, robot, t) {
  if (robot) {
    R(x - 2, y - 15, 5, 5, ROBOT.body);
    R(x - 2, y - 15, 5, 1, ROBOT.top);
    R(x - 2, y - 13, 5, 2, ROBOT.visor);
    R(x - 2, y - 11, 5, 1, ROBOT.jaw);
    const blink = t % 1.3 < 0.12;
    R(a > 0 ? x + 1 : x - 1, y - 13, 1, 1, blink ? ROBOT.off : ROBOT.eye);
    return;
  }
  R(x - 2, y - 15, 5, 5, look.skin);
  R(x - 2, y - 16, 5, 3, look.hat);
  R(x - 1, y - 17, 3, 1, look.hat);
  R(x - 2, y - 10, 5, 1, look.jacket[0]);
  if (Math.abs(a) > 0.75) R(a > 0 ? x + 1 : x - 1, y - 12, 1, 1, "#111");
  else {
    R(x - 1, y - 12, 1, 1, "#111");
    R(x + 1, y - 12, 1, 1, "#111");
  }
}

function npcLying(x, y, look, robot) {
  L(x - 5, y - 3, x + 5, y + 1, look.skis);
  L(x - 5, y + 1, x + 5, y - 3, look.skis);
  R(x - 4, y - 3, 7, 3, robot ? ROBOT.body : look.jacket[2]);
  R(x - 3, y - 2, 5, 1, robot ? ROBOT.top : look.jacket[3]);
  R(x + 3, y - 4, 3, 3, robot ? ROBOT.body : look.skin);
  R(x + 3, y - 5, 3, 1, robot ? ROBOT.visor : look.hat);
}

// Nine part rectangles turned in sixteenths of a turn: each pixel of a
// 21 by 21 square is sampled back into the parts.
function npcTumble(n, x, y, look, p) {
  const dir = (n.spin || 1) < 0 ? -1 : 1;
  const turns = dir < 0 ? 1.75 : 1.25;
  const step = Math.round(((p / 0.51) * turns * 16)) / 16;
  const ang = dir * step * 2 * Math.PI;
  const hop = Math.round(9 * Math.sin((Math.PI * p) / 0.51));
  const j = look.jacket;
  const parts = [[-2, -9, 4, 2, look.hat], [-2, -7, 4, 3, look.skin], [-3, -6, 6, 1, look.hat], [-2, -4, 4, 5, j[2]],
    [-1, -4, 2, 5, j[3]], [-2, -4, 1, 5, j[1]], [1, -4, 1, 5, j[1]], [-2, 1, 2, 4, PANTS], [0, 1, 2, 4, PANTS]];
  R(x - 4, y, 9, 1, "rgba(70,90,130,.22)");
  const ca = Math.cos(-ang);
  const sa = Math.sin(-ang);
  for (let v = -10; v <= 10; v++) {
    for (let u = -10; u <= 10; u++) {
      const px = u * ca - v * sa;
      const py = u * sa + v * ca;
      const hit = parts.reduce((c, q) => (px >= q[0] && px < q[0] + q[2] && py >= q[1] && py < q[1] + q[3] ? q[4] : c), null);
      if (hit) R(x + u, y - 8 - hop + v, 1, 1, hit);
    }
  }
  const d = Math.round(8 * (p / 0.51));
  L(x - 3 - d, y - 4 - hop, x - 1 - d, y + 3 - hop, look.skis);
  L(x + 3 + d, y - 4 - hop, x + 1 + d, y + 3 - hop, look.skis);
  if (p < 0.12) {
    for (let k = 0; k < 6; k++) R(x - 5 + 2 * k, y - 1 - (k % 3), 1, 1, "#ffffff");
  }
}

function npcBurnt(n, x, y) {
  R(x - 4, y - 2, 8, 2, CHAR1);
  R(x - 2, y - 4, 5, 2, CHAR2);
  R(x + 2, y - 5, 3, 3, CHAR3);
  const t = s.anim || 0;
  if (Math.floor(t * 3) % 2 === 0) R(x, y - 3, 1, 1, "#e02020");
  const age = n.cookT || 0;
  if (age >= 7) return;
  for (let i = 0; i < 3; i++) {
    const u = (t * 0.6 + i / 3) % 1;
    R(x - 1 + Math.round(2 * Math.sin(6 * u + i)), y - 6 - Math.round(14 * u), 2, 2, u < 0.5 ? "#6b6b6b" : "#929292");
  }
}

// A rider on the chair whose drawn position is (x, y).
function riderDraw(r, x, y, hit) {
  const a = npcAlpha();
  if (a <= 0) return;
  const robot = !!robotLift(r);
  const keep = cur.globalAlpha;
  cur.globalAlpha = keep * a;
  try {
    riderPose(r, x, y, robot);
  } finally {
    cur.globalAlpha = keep;
  }
  if (hit && hit.burn > 0) burnFx(x, y - 6, r.h * 1000);
}

function riderPose(r, x, y, robot) {
  const j = r.jacket;
  const skis = r.skis || NK[0];
  R(x - 2, y - 3, 1, 5, PANTS);
  R(x + 1, y - 3, 1, 5, PANTS);
  L(x - 4, y + 2, x + 1, y + 2, skis);
  L(x - 1, y + 2, x + 4, y + 2, skis);
  R(x - 3, y - 10, 6, 7, robot ? ROBOT.body : j[1]);
  R(x - 2, y - 10, 4, 7, robot ? ROBOT.top : j[2]);
  if (robot) {
    R(x - 2, y - 15, 5, 5, ROBOT.body);
    R(x - 2, y - 13, 5, 2, ROBOT.visor);
    R(x - 2, y - 11, 5, 1, ROBOT.jaw);
    const t = s.anim || 0;
    R(r.h < 0.5 ? x + 1 : x - 1, y - 13, 1, 1, t % 1.3 < 0.12 ? ROBOT.off : ROBOT.eye);
    return;
  }
  R(x - 2, y - 15, 5, 5, r.skin);
  R(x - 2, y - 16, 5, 2, r.hat);
  R(x - 1, y - 17, 3, 1, r.hat);
  R(x - 1, y - 12, 1, 1, "#111");
  R(x + 1, y - 12, 1, 1, "#111");
}

// The fox of the easter egg, curled up asleep, breathing, with Zs.
function foxSleep(x, y, dir, pose, t) {
  const f = (dx, dy, w, h, c) => R(dir < 0 ? x - dx - w + 1 : x + dx, y + dy, w, h, c);
  f(-6, -3, 12, 3, "#d9742a");
  if (t % 1.43 < 0.715) f(-5, -4, 10, 1, "#d9742a");
  f(-6, -1, 12, 1, "#b3561a");
  f(3, -3, 4, 2, "#f4ead8");
  f(-6, -5, 4, 3, "#d9742a");
  f(-6, -6, 1, 1, "#2a1d16");
  f(-3, -6, 1, 1, "#2a1d16");
  f(-5, -3, 2, 1, "#f0a060");
  f(-7, -3, 1, 1, "#2a1d16");
  for (let i = 0; i < 2; i++) {
    const u = (t * 0.5 + i / 2) % 1;
    zGlyph(x - 4 + Math.round(4 * u) + 2 * i, y - 9 - Math.round(10 * u), i ? "#9bbbe3" : "#7fa6d6");
  }
}

function zGlyph(x, y, c) {
  R(x, y, 3, 1, c);
  R(x + 1, y + 1, 1, 1, c);
  R(x, y + 2, 3, 1, c);
}

// Awake (pose 1, upright with an exclamation mark) or running (pose 2).
function foxAwake(x, y, dir, pose, t) {
  const f = (dx, dy, w, h, c) => R(dir < 0 ? x - dx - w + 1 : x + dx, y + dy, w, h, c);
  if (pose === 1) {
    f(-2, -8, 4, 8, "#d9742a");
    f(-1, -6, 2, 5, "#f4ead8");
    f(-3, -12, 6, 4, "#d9742a");
    f(-3, -13, 1, 1, "#2a1d16");
    f(2, -13, 1, 1, "#2a1d16");
    f(-1, -10, 2, 1, "#2a1d16");
    f(2, -3, 4, 2, "#d9742a");
    f(5, -4, 2, 2, "#f4ead8");
    R(x, y - 19, 1, 3, "#e02020");
    R(x, y - 15, 1, 1, "#e02020");
    return;
  }
  const leg = Math.floor(t * 12) % 2;
  const bob = leg;
  f(-4, -6 - bob, 9, 4, "#d9742a");
  f(-3, -3 - bob, 6, 1, "#f4ead8");
  f(4, -9 - bob, 4, 4, "#d9742a");
  f(7, -7 - bob, 1, 1, "#2a1d16");
  f(5, -10 - bob, 1, 1, "#2a1d16");
  f(-8, -6 - bob, 4, 2, "#d9742a");
  f(-9, -6 - bob, 1, 2, "#f4ead8");
  f(leg ? -3 : -2, -2, 1, 2, "#2a1d16");
  f(leg ? 3 : 2, -2, 1, 2, "#2a1d16");
}

// The rabbit rises out of the snow, twitches its ears and sinks again;
// nothing below the snow line shows.
function rabbitPop(x, y, age) {
  const sm = (u) => u * u * (3 - 2 * u);
  let up = 1;
  if (age < 0.7) up = sm(age / 0.7);
  else if (age > 1.9) up = 1 - sm(Math.min(1, (age - 1.9) / 0.7));
  const rise = Math.round(11 * up);
  if (rise <= 0) return;
  const ear = age < 1.9 && Math.floor(age * 7) % 2 === 1 ? 1 : 0;
  cur.save();
  try {
    cur.beginPath();
    cur.rect(x - 10, y - 30, 20, 30);
    cur.clip();
    const b = y + 11 - rise;
    R(x - 3, b - 10, 6, 10, "#8a8f98");
    R(x - 2, b - 7, 4, 6, "#d9dde3");
    R(x - 3, b - 16 + ear, 2, 6, "#8a8f98");
    R(x + 1, b - 16, 2, 6, "#8a8f98");
    R(x - 2, b - 15 + ear, 1, 4, "#e0a8b0");
    R(x + 1, b - 15, 1, 4, "#e0a8b0");
    R(x - 1, b - 7, 2, 1, "#e58a9a");
    R(x - 2, b - 9, 1, 1, "#111");
    R(x + 1, b - 9, 1, 1, "#111");
  } finally {
    cur.restore();
  }
  R(x - 4, y, 9, 1, C.g2);
}

// Birds: rectangles of a design grid scaled by .45, wings up or down.
const BIRD_BODY = [[-8, -3, 14, 6, "#2a2420"], [-7, -2, 12, 4, "#8f8f9a"], [-7, 0, 10, 2, "#f4f4f6"], [2, -2, 3, 3, "#a8502a"],
  [4, -5, 6, 5, "#2a2420"], [5, -4, 4, 3, "#8f8f9a"], [9, -3, 3, 2, "#e8a838"], [-13, -2, 6, 3, "#6c6c78"]];
const WING_UP = [[-4, -11, 8, 8, "#6c6c78"], [-3, -10, 6, 6, "#b4b4bf"]];
const WING_DOWN = [[-4, 2, 8, 7, "#6c6c78"], [-3, 3, 6, 5, "#b4b4bf"]];

function birdRects(list, x, y, dir) {
  for (const [a, b, w, h, c] of list) {
    const x0 = Math.round(a * 0.45);
    const y0 = Math.round(b * 0.45);
    const ww = Math.max(1, Math.round((a + w) * 0.45) - x0);
    const hh = Math.max(1, Math.round((b + h) * 0.45) - y0);
    R(dir < 0 ? x - x0 - ww + 1 : x + x0, y + y0, ww, hh, c);
  }
}

function drawOneBird(b, camX, camY) {
  if (!b || typeof b.x !== "number") return;
  const t = s.anim || 0;
  const x = Math.round(b.x) - camX;
  const gy = Math.round(b.y) - camY;
  if (x < -20 || x > W + 20 || gy < -60 || gy > H + 40) return;
  const dir = (b.dir || b.f || 1) < 0 ? -1 : 1;
  if (b.dead) {
    R(x - 3, gy - 1, 6, 2, CHAR1);
    R(x - 1, gy - 2, 2, 1, CHAR2);
    return;
  }
  const fall = b.fall || 0;
  const y = gy - 34 + Math.round(1.5 * Math.sin(5 * t + (b.ph || 0))) + Math.round(fall);
  R(x - 2, gy, 5, 1, "rgba(70,90,130,.18)");
  const up = b.burn > 0 ? true : Math.floor(t * 9 + (b.ph || 0)) % 2 === 0;
  birdRects(BIRD_BODY, x, y, dir);
  birdRects(up ? WING_UP : WING_DOWN, x, y, dir);
  if (b.burn > 0) burnFx(x, y, 7);
}

// Helicopters: height over the ground 38 units unless the record says.
function heliPos(h, camX, camY) {
  const z = typeof h.z === "number" ? h.z : typeof h.h === "number" ? h.h : 38;
  return [Math.round(h.x) - camX, Math.round(h.y) - camY, Math.round(z)];
}

function drawHeliShadow(h, camX, camY) {
  if (!h || typeof h.x !== "number") return;
  const [x, y] = heliPos(h, camX, camY);
  if (x < -40 || x > W + 40 || y < -20 || y > H + 20) return;
  R(x - 10, y, 21, 2, "rgba(70,90,130,.18)");
  R(x - 7, y - 1, 15, 1, "rgba(70,90,130,.12)");
}

function heliDir(h) {
  return (h.dir || h.f || h.side || 1) < 0 ? -1 : 1;
}

function drawHeli(h, camX, camY, rescue) {
  if (!h || typeof h.x !== "number") return;
  const [x, gy, z] = heliPos(h, camX, camY);
  const y = gy - z;
  if (x < -40 || x > W + 40 || y < -30 || y > H + 30) return;
  if (rescue && h.drone) {
    drawDrone(h, x, y);
    return;
  }
  const d = heliDir(h);
  const f = (dx, dy, w, hh, c) => R(d < 0 ? x - dx - w + 1 : x + dx, y + dy, w, hh, c);
  const [main, top, bottom] = rescue ? ["#f2f2f2", "#ffffff", "#c9ccd2"] : ["#d8402f", "#ff7a66", "#a8261f"];
  f(-9, -5, 16, 9, "#2a1810");
  f(-8, -4, 14, 7, main);
  f(-8, -4, 14, 1, top);
  f(-8, 2, 14, 1, bottom);
  if (rescue) {
    f(-4, -2, 4, 1, "#d62828");
    f(-3, -3, 2, 3, "#d62828");
  } else f(-8, 0, 14, 1, "#ffd84a");
  f(2, -3, 4, 3, "#9fd0e8");
  f(-20, -2, 12, 2, main);
  f(-21, -5, 2, 4, rescue ? "#d62828" : "#a8261f");
  f(-22, -4, 1, 3, "#3a3f48");
  f(-8, 5, 14, 1, "#2a2a2e");
  f(-6, 4, 1, 1, "#2a2a2e");
  f(3, 4, 1, 1, "#2a2a2e");
  const len = Math.floor((s.anim || 0) * 30) % 2 ? 19 : 25;
  R(x - Math.floor(len / 2), y - 7, len, 1, "#3a3f48");
  R(x, y - 6, 1, 1, "#3a3f48");
  if (rescue && h.ph === "lift") heliRope(h, x, y, gy);
}

function heliRope(h, x, y, gy) {
  const u = clampN((h.t || 0) / 0.5, 0, 1);
  const end = Math.round(y + 6 + (gy - y - 6) * u);
  for (let r = y + 6; r < end; r++) R(x, r, 1, 1, "#3a3d44");
  R(x - 1, end, 3, 1, "#3a3d44");
}

function drawDrone(h, x, y) {
  const t = s.anim || 0;
  R(x - 4, y - 2, 9, 4, "#3b4452");
  R(x, y - 1, 1, 1, "#ff2a1a");
  for (const [dx, dy] of [[-7, -4], [6, -4], [-7, 3], [6, 3]]) {
    R(x + dx - 1, y + dy, 3, 1, Math.floor(t * 20 + dx) % 2 ? "rgba(180,190,205,.5)" : "rgba(180,190,205,.25)");
    R(x + dx, y + dy, 1, 1, "#2a3039");
  }
  R(x + 2, y - 2, 1, 1, Math.sin(6 * t) > 0 ? "#3fe06a" : "#1f7a38");
  if (h.ph !== "lift") return;
  for (let r = 0; r < 34; r++) {
    const w = 2 + Math.floor(r / 5);
    const a = 0.2 + 0.1 * Math.sin(14 * t + 0.5 * r);
    R(x - w, y + 3 + r, 2 * w + 1, 1, "rgba(150,120,255," + a.toFixed(3) + ")");
    const c = 0.12 + 0.08 * Math.sin(14 * t + 0.5 * r);
    R(x - 1, y + 3 + r, 3, 1, "rgba(120,230,255," + c.toFixed(3) + ")");
  }
}

function drawWreck(w, camX, camY) {
  if (!w || typeof w.x !== "number") return;
  const x = Math.round(w.x) - camX;
  const y = Math.round(w.y) - camY;
  if (x < -30 || x > W + 30 || y < -40 || y > H + 20) return;
  R(x - 9, y - 4, 18, 5, CHAR1);
  R(x - 7, y - 6, 10, 2, CHAR2);
  R(x + 6, y - 3, 8, 1, CHAR3);
  R(x - 13, y - 1, 3, 1, CHAR2);
  const age = w.t || 0;
  const t = s.anim || 0;
  if (age < 9) {
    for (let i = 0; i < 6; i++) {
      const h = hash(i, Math.floor(t * 12), 31);
      R(x - 6 + 2 * i, y - 6 - Math.floor(5 * h), 1, 1, h < 0.5 ? "#ff9a20" : "#ffd030");
    }
  }
  for (let i = 0; i < 3; i++) {
    const u = (t * 0.5 + i / 3) % 1;
    R(x - 1 + Math.round(3 * Math.sin(5 * u + i)), y - 8 - Math.round(20 * u), 2, 2, u < 0.5 ? "#6b6b6b" : "#929292");
  }
}

function drawCrashSaw(w, camX, camY) {
  if (!w || typeof w.x !== "number") return;
  const x = Math.round(w.x) - camX;
  const y = Math.round(w.y) - camY;
  const h = Math.round(w.h || 0);
  R(x - 3, y, 7, 1, "rgba(70,90,130,.22)");
  turned(x, y - h - 2, w.rot || 0, 1, () => drawSaw(0, -2, false, 0));
}
