// Weather and light over the finished view: fog, rain, night, the aurora,
// the helicopters' search lights and lightning. Everything moves with the
// page clock or the run's animation clock; nothing is stored but the two
// aurora strips.

const FOG_TILE_W = 700;
const FOG_TILE_H = 500;
const FOG_PUFFS = 40;
const RAIN_STREAKS = 150;
const AURORA_COLS = [["#1fff7a", "#7dffc0", "#5ae8ff"], ["#b46bff", "#e6a8ff", "#ff8ad8"]];
const SEARCH_COL = "rgba(255,240,170,.11)";
let AURORA_STRIPS = null;

function pageT() {
  return performance.now() / 1000;
}

function wrapN(v, m) {
  return ((v % m) + m) % m;
}

function drawFog(camX, camY) {
  if (!FOG) return;
  const T = pageT();
  for (let i = 0; i < FOG_PUFFS; i++) {
    const r = 22 + 8 * (i % 3);
    const bx = (263.7 * i) % FOG_TILE_W;
    const by = (157.3 * i + ((41 * i * i) % FOG_TILE_H)) % FOG_TILE_H;
    const x = wrapN(bx + (6 + 1.5 * (i % 3)) * T - camX + r, FOG_TILE_W) - r;
    const y = wrapN(by + 6 * Math.sin(0.15 * T + i) - camY + r, FOG_TILE_H) - r;
    if (x - r > W || y - r > H) continue;
    fogPuff(x, y, r);
  }
}

function fogPuff(x, y, r) {
  const g = cur.createRadialGradient(x, y, 2, x, y, r);
  g.addColorStop(0, "rgba(240,246,255,.82)");
  g.addColorStop(0.6, "rgba(240,246,255,.68)");
  g.addColorStop(1, "rgba(240,246,255,0)");
  cur.fillStyle = g;
  cur.fillRect(x - r, y - r, 2 * r, 2 * r);
}

function drawRain() {
  if (!RAIN) return;
  const T = pageT();
  R(0, 0, W, H, "rgba(70,90,120,.10)");
  for (let i = 0; i < RAIN_STREAKS; i++) {
    const sp = 150 + 22 * (i % 5);
    const x = Math.round(wrapN(37.7 * i + 0.28 * T * sp, W + 30) - 10);
    const y = Math.round(wrapN(91.3 * i + T * sp + 13 * (i % 7), H + 12) - 6);
    R(x, y, 1, 3, i % 3 === 0 ? "rgba(210,225,250,.7)" : "rgba(170,200,240,.55)");
    R(x - 1, y - 2, 1, 2, "rgba(170,200,240,.3)");
  }
}

// The view multiplied by a light around the player: lit at him, dark blue
// at the edges.
function drawNight(camX, camY) {
  if (!NIGHT) return;
  const x = Math.round(s.x) - camX;
  const y = Math.round(s.y) - camY - 6;
  const g = cur.createRadialGradient(x, y, 8, x, y, 0.62 * Math.max(W, H));
  g.addColorStop(0, "#ffffff");
  g.addColorStop(0.25, "#aab6dc");
  g.addColorStop(1, "#1c2650");
  const keep = cur.globalCompositeOperation;
  cur.globalCompositeOperation = "multiply";
  try {
    cur.fillStyle = g;
    cur.fillRect(0, 0, W, H);
  } finally {
    cur.globalCompositeOperation = keep;
  }
}

function auroraStrip(cols) {
  const c = document.createElement("canvas");
  c.width = 1;
  c.height = 64;
  const g = c.getContext("2d");
  const lg = g.createLinearGradient(0, 0, 0, 64);
  lg.addColorStop(0, cols[0] + "00");
  lg.addColorStop(0.55, cols[0] + "66");
  lg.addColorStop(0.88, cols[1] + "cc");
  lg.addColorStop(1, cols[2]);
  g.fillStyle = lg;
  g.fillRect(0, 0, 1, 64);
  return c;
}

function drawAurora() {
  if (!auroraShows()) return;
  if (!AURORA_STRIPS) AURORA_STRIPS = AURORA_COLS.map(auroraStrip);
  const T = pageT();
  const keep = cur.globalCompositeOperation;
  const smooth = cur.imageSmoothingEnabled;
  cur.globalCompositeOperation = "screen";
  cur.imageSmoothingEnabled = false;
  try {
    cur.globalAlpha = 0.08 + 0.03 * Math.sin(0.6 * T);
    cur.fillStyle = "#46ffb4";
    cur.fillRect(0, 0, W, H);
    for (const L of [0, 1]) curtain(L, T);
  } finally {
    cur.globalAlpha = 1;
    cur.globalCompositeOperation = keep;
    cur.imageSmoothingEnabled = smooth;
  }
}

function curtain(L, T) {
  const speed = L ? -0.28 * T : 0.38 * T;
  const base = (L ? 0.15 : 0.108) * H;
  const amp = L ? 0.5 : 0.75;
  const strip = AURORA_STRIPS[L];
  for (let x = 0; x < W; x++) {
    const cy = base + 22 * Math.sin(0.012 * x + speed) + 12 * Math.sin(0.029 * x - 0.5 * T + 2 * L);
    const h = Math.round(105 + 60 * Math.sin(0.017 * x + 0.4 * T + 3 * L) + 22 * Math.sin(0.07 * x + 1.3 * T));
    if (h < 8) continue;
    const a = amp * (0.5 + 0.5 * Math.sin(0.045 * x + 0.9 * T + L)) * (0.6 + 0.4 * Math.sin(0.31 * x + 0.7 * T + 5 * L));
    if (a <= 0) continue;
    cur.globalAlpha = a;
    cur.drawImage(strip, x, Math.round(cy) - h, 1, h);
  }
}

// A helicopter's search light at night, sweeping the snow ahead of it.
function drawSearch(h, camX, camY) {
  if (!NIGHT || !h || typeof h.x !== "number") return;
  const z = typeof h.z === "number" ? h.z : 38;
  if (!(z > 4)) return;
  const t = fxClock();
  const d = heliDir(h);
  const hx = Math.round(h.x) - camX;
  const gy = Math.round(h.y) - camY;
  const lx = hx + 7 * d;
  const ly = gy - Math.round(z) + 3;
  const ahead = 22 + 0.6 * 14 * Math.sin(1.3 * t + wrapN(h.x, 7));
  const tx = Math.round(hx + d * ahead);
  const ty = Math.round(gy + 4 + 3 * Math.cos(1.3 * t));
  const keep = cur.globalCompositeOperation;
  cur.globalCompositeOperation = "lighter";
  try {
    const rows = Math.max(1, ty - ly);
    for (let r = 0; r <= rows; r++) {
      const f = r / rows;
      const cx = Math.round(lx + (tx - lx) * f);
      const hw = Math.round(1 + 12 * f);
      R(cx - hw, ly + r, 2 * hw + 1, 1, SEARCH_COL);
    }
    for (let r = -6; r <= 6; r++) {
      const hw = Math.round(13 * Math.sqrt(1 - (r / 6) * (r / 6)));
      R(tx - hw, ty + r, 2 * hw + 1, 1, SEARCH_COL);
    }
  } finally {
    cur.globalCompositeOperation = keep;
  }
  R(lx - 1, ly, 2, 1, "#fffbd0");
  R(lx, ly + 1, 1, 1, "#ffe98a");
}

// The bolt from above the view down to the craft it struck.
function drawBolt(camX, camY) {
  const th = TH;
  if (!RAIN || !th.bolt) return;
  const t = th.since;
  if (!(t <= 0.3) || (t > 0.12 && t < 0.18)) return;
  const b = th.bolt;
  const c = b.craft && typeof b.craft.x === "number" ? b.craft : b;
  const ex = Math.round(c.x) - camX;
  const ey = Math.round(c.y - (typeof c.z === "number" ? c.z : 38)) - camY;
  const sx = ex + Math.round((hash(1, 1, b.seed) - 0.5) * 30);
  const n = Math.max(4, Math.round((ey + 4) / 9));
  let px = sx;
  let py = -4;
  for (let i = 1; i <= n; i++) {
    const f = i / n;
    const nx = i === n ? ex : Math.round(sx + (ex - sx) * f + (hash(i, 2, b.seed) - 0.5) * 24 * (1 - f));
    const ny = i === n ? ey : Math.round(-4 + (ey + 4) * f);
    L(px - 1, py, nx - 1, ny, "rgba(150,170,255,.55)");
    L(px + 1, py, nx + 1, ny, "rgba(150,170,255,.55)");
    L(px, py, nx, ny, "#ffffff");
    px = nx;
    py = ny;
  }
  R(ex - 2, ey - 1, 5, 3, "#ffffff");
}

function flashAlpha(t) {
  if (t < 0.07) return 0.6;
  if (t < 0.13) return 0.12;
  if (t < 0.2) return 0.5;
  return t < 0.5 ? 0.28 * (1 - (t - 0.2) / 0.3) : 0;
}

function drawFlash() {
  const th = TH;
  if (!RAIN || !(th.since < 0.5)) return;
  const a = flashAlpha(th.since);
  if (a > 0) R(0, 0, W, H, "rgba(235,240,255," + a.toFixed(3) + ")");
}
