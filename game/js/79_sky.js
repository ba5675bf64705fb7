// Weather and light over the finished view: fog, rain, night, the aurora,
// the helicopters' search lights and lightning. Everything moves with the
// page clock or the run's animation clock; what is stored is only drawn
// once per scale: the fog's puffs, the night's light, the aurora's strips.

const FOG_TILE_W = 700;
const FOG_TILE_H = 500;
const FOG_PUFFS = 40;
const RAIN_STREAKS = 150;
const AURORA_COLS = [["#1fff7a", "#7dffc0", "#5ae8ff"], ["#b46bff", "#e6a8ff", "#ff8ad8"]];
const SEARCH_COL = "rgba(255,240,170,.11)";
let AURORA_STRIPS = null;
// Puff stamps by radius, the night's light and the aurora's layer, each
// for the scale and view size it was made for.
const FOG_STAMPS = new Map();
let NIGHT_LIGHT = null;
let AURORA_LAYER = null;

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

// A gradient per puff and frame cost more than the rest of the frame: each
// radius is drawn once and stamped on whole canvas pixels.
function fogPuff(x, y, r) {
  const c = fogStamp(r);
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(c, Math.round((x - r) * U), Math.round((y - r) * U));
  cur.setTransform(U, 0, 0, U, 0, 0);
}

function fogStamp(r) {
  const key = r + "@" + U;
  let c = FOG_STAMPS.get(key);
  if (c) return c;
  c = worldCanvas(2 * r * U, 2 * r * U);
  const g = c.getContext("2d", WORLD_CANVAS);
  g.setTransform(U, 0, 0, U, 0, 0);
  const gr = g.createRadialGradient(r, r, 2, r, r, r);
  gr.addColorStop(0, "rgba(240,246,255,.82)");
  gr.addColorStop(0.6, "rgba(240,246,255,.68)");
  gr.addColorStop(1, "rgba(240,246,255,0)");
  g.fillStyle = gr;
  g.fillRect(0, 0, 2 * r, 2 * r);
  FOG_STAMPS.set(key, c);
  return c;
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
// at the edges. The light is drawn once per view size, centred on a canvas
// twice the view's size, and the part around the player is stamped: a
// gradient over the whole view every frame was the night's dearest step.
function drawNight(camX, camY) {
  if (!NIGHT) return;
  const x = Math.round(s.x) - camX;
  const y = Math.round(s.y) - camY - 6;
  const keep = cur.globalCompositeOperation;
  cur.globalCompositeOperation = "multiply";
  try {
    if (x >= 0 && x <= W && y >= 0 && y <= H) stampNight(x, y);
    else nightFill(cur, x, y, W, H);
  } finally {
    cur.globalCompositeOperation = keep;
  }
}

function nightFill(g, x, y, w, h) {
  const gr = g.createRadialGradient(x, y, 8, x, y, 0.62 * Math.max(W, H));
  gr.addColorStop(0, "#ffffff");
  gr.addColorStop(0.25, "#aab6dc");
  gr.addColorStop(1, "#1c2650");
  g.fillStyle = gr;
  g.fillRect(0, 0, w, h);
}

function stampNight(x, y) {
  const key = W + "x" + H + "@" + U;
  if (!NIGHT_LIGHT || NIGHT_LIGHT.key !== key) {
    const c = worldCanvas(2 * W * U, 2 * H * U);
    const g = c.getContext("2d", WORLD_CANVAS);
    g.setTransform(U, 0, 0, U, 0, 0);
    nightFill(g, W, H, 2 * W, 2 * H);
    NIGHT_LIGHT = { key, c };
  }
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(NIGHT_LIGHT.c, (W - x) * U, (H - y) * U, W * U, H * U, 0, 0, W * U, H * U);
  cur.setTransform(U, 0, 0, U, 0, 0);
}

function auroraStrip(cols) {
  const c = worldCanvas(1, 64);
  const g = c.getContext("2d", WORLD_CANVAS);
  const lg = g.createLinearGradient(0, 0, 0, 64);
  lg.addColorStop(0, cols[0] + "00");
  lg.addColorStop(0.55, cols[0] + "66");
  lg.addColorStop(0.88, cols[1] + "cc");
  lg.addColorStop(1, cols[2]);
  g.fillStyle = lg;
  g.fillRect(0, 0, 1, 64);
  return c;
}

// A strip as what one "screen" stamp at full alpha adds: per row the colour
// times its alpha, red, green, blue in 0..1.
function stripGlow(c) {
  const d = c.getContext("2d", WORLD_CANVAS).getImageData(0, 0, 1, 64).data;
  const out = new Float32Array(64 * 3);
  for (let i = 0; i < 64; i++) {
    const a = d[4 * i + 3] / 255;
    for (let k = 0; k < 3; k++) out[3 * i + k] = (d[4 * i + k] / 255) * a;
  }
  return out;
}

// The wash and both curtains are screened together into one layer (screen
// is associative), which is screened over the view in one stamp: hundreds
// of narrow stretched stamps a frame each cost as much as a wide one.
function drawAurora() {
  if (!auroraShows()) return;
  if (!AURORA_STRIPS) AURORA_STRIPS = AURORA_COLS.map((cols) => stripGlow(auroraStrip(cols)));
  const T = pageT();
  const wa = 0.08 + 0.03 * Math.sin(0.6 * T);
  const layer = auroraLayer();
  const hi = fillAurora(layer, T, Math.round(wa * 255) / 255);
  const keep = cur.globalCompositeOperation;
  cur.globalCompositeOperation = "screen";
  try {
    if (hi > 0) auroraStamp(layer, hi);
    cur.globalAlpha = wa;
    cur.fillStyle = "#46ffb4";
    cur.fillRect(0, hi / U, W, H - hi / U);
  } finally {
    cur.globalAlpha = 1;
    cur.globalCompositeOperation = keep;
  }
}

// The rows the curtains reach, wash included; the wash alone below them.
function auroraStamp(layer, hi) {
  const w = W * U;
  layer.g.putImageData(layer.img, 0, 0, 0, 0, w, hi);
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(layer.c, 0, 0, w, hi, 0, 0, w, hi);
  cur.setTransform(U, 0, 0, U, 0, 0);
}

function auroraLayer() {
  const key = W + "x" + H + "@" + U;
  if (AURORA_LAYER && AURORA_LAYER.key === key) return AURORA_LAYER;
  const c = worldCanvas(W * U, H * U);
  const g = c.getContext("2d", WORLD_CANVAS);
  const img = g.createImageData(W * U, H * U);
  const cols = () => ({ top: new Int32Array(W), len: new Int32Array(W), a: new Float32Array(W) });
  AURORA_LAYER = { key, c, g, img, px: new Uint32Array(img.data.buffer), cols: [cols(), cols()] };
  return AURORA_LAYER;
}

// Screen keeps (1 - d) times (1 - source) per channel: every pixel starts
// from the wash's share and loses the curtains' glow. Rows are filled in
// memory order; columns of a whole-canvas image are far apart. Gives the
// canvas rows from the top that the curtains reach, in whole units.
function fillAurora(layer, T, wa) {
  const wr = 1 - (wa * 0x46) / 255;
  const wg = 1 - (wa * 0xff) / 255;
  const wb = 1 - (wa * 0xb4) / 255;
  let hi = 0;
  for (const L of [0, 1]) {
    const cs = layer.cols[L];
    for (let x = 0; x < W; x++) {
      curtainAt(cs, L, x, T);
      if (cs.len[x] > 0) hi = Math.max(hi, cs.top[x] + cs.len[x]);
    }
  }
  hi = Math.min(H * U, Math.ceil(hi / U) * U);
  if (hi <= 0) return 0;
  layer.px.fill(packRGB(wr, wg, wb), 0, hi * W * U);
  for (let j = 0; j < hi; j++) auroraRow(layer, j, wr, wg, wb);
  return hi;
}

// Column x of layer L: its strip stretched over h units ending at row
// round(cy), in canvas rows, with its alpha; length 0 when it is not drawn.
function curtainAt(cs, L, x, T) {
  cs.len[x] = 0;
  const speed = L ? -0.28 * T : 0.38 * T;
  const base = (L ? 0.15 : 0.108) * H;
  const amp = L ? 0.5 : 0.75;
  const cy = base + 22 * Math.sin(0.012 * x + speed) + 12 * Math.sin(0.029 * x - 0.5 * T + 2 * L);
  const h = Math.round(105 + 60 * Math.sin(0.017 * x + 0.4 * T + 3 * L) + 22 * Math.sin(0.07 * x + 1.3 * T));
  if (h < 8) return;
  const a = amp * (0.5 + 0.5 * Math.sin(0.045 * x + 0.9 * T + L)) * (0.6 + 0.4 * Math.sin(0.31 * x + 0.7 * T + 5 * L));
  if (a <= 0) return;
  cs.a[x] = Math.round(a * 255) / 255;
  cs.top[x] = (Math.round(cy) - h) * U;
  cs.len[x] = h * U;
}

// One canvas row: each column in a curtain takes the strip row under the
// pixel's centre. Hot: plain locals, no calls.
function auroraRow(layer, j, wr, wg, wb) {
  const t0 = layer.cols[0].top;
  const n0 = layer.cols[0].len;
  const a0 = layer.cols[0].a;
  const t1 = layer.cols[1].top;
  const n1 = layer.cols[1].len;
  const a1 = layer.cols[1].a;
  const g0 = AURORA_STRIPS[0];
  const g1 = AURORA_STRIPS[1];
  const px = layer.px;
  const lit = LITTLE_END;
  let i = j * W * U;
  for (let x = 0; x < W; x++, i += U) {
    const d0 = j - t0[x];
    const d1 = j - t1[x];
    const in0 = d0 >= 0 && d0 < n0[x];
    const in1 = d1 >= 0 && d1 < n1[x];
    if (!in0 && !in1) continue;
    let r = wr;
    let g = wg;
    let b = wb;
    if (in0) {
      const k = 3 * Math.floor(((d0 + 0.5) * 64) / n0[x]);
      const a = a0[x];
      r *= 1 - a * g0[k];
      g *= 1 - a * g0[k + 1];
      b *= 1 - a * g0[k + 2];
    }
    if (in1) {
      const k = 3 * Math.floor(((d1 + 0.5) * 64) / n1[x]);
      const a = a1[x];
      r *= 1 - a * g1[k];
      g *= 1 - a * g1[k + 1];
      b *= 1 - a * g1[k + 2];
    }
    const R8 = 255 - ((255 * r + 0.5) | 0);
    const G8 = 255 - ((255 * g + 0.5) | 0);
    const B8 = 255 - ((255 * b + 0.5) | 0);
    const v = lit ? ((255 << 24) | (B8 << 16) | (G8 << 8) | R8) >>> 0 : ((R8 << 24) | (G8 << 16) | (B8 << 8) | 255) >>> 0;
    for (let k = 0; k < U; k++) px[i + k] = v;
  }
}

// An opaque pixel of what is left of white, as the layer's pixel words hold
// it (bytes in memory order red, green, blue, alpha).
const LITTLE_END = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function packRGB(r, g, b) {
  const R8 = 255 - ((255 * r + 0.5) | 0);
  const G8 = 255 - ((255 * g + 0.5) | 0);
  const B8 = 255 - ((255 * b + 0.5) | 0);
  if (LITTLE_END) return ((255 << 24) | (B8 << 16) | (G8 << 8) | R8) >>> 0;
  return ((R8 << 24) | (G8 << 16) | (B8 << 8) | 255) >>> 0;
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
