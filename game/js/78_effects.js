// Short-lived effects drawn over the sprites: fire breath, burning trees,
// skiers and birds, frags and explosions, crash debris, thrown rocks, the
// invincibility sparkles; and the pickups, stumps, chips and gore that the
// scene sorts by depth. Randomness comes from the world hash of frame
// counters, so only the particles are stored.

const FLC = ["#fcf4a8", "#f8b800", "#f8b800", "#f87800", "#c83008", "#a81000", "#7c7c7c"];
const IV_COLS = ["#ffffff", "#7fe0ff", "#ff6fe0", "#fff07a"];
const WATER_COL = "#6fb4f0";

function fxClock() {
  return (s && s.anim) || 0;
}

function flameBlob(x, y, col) {
  R(x, y, 1, 1, col);
}

function drawFlames(camX, camY) {
  if (!Array.isArray(s.fl)) return;
  const t = fxClock();
  for (const f of s.fl) {
    const q = f.a / f.m;
    const ci = Math.min(6, Math.floor(7 * q));
    const x = Math.round(f.x) - camX + Math.round(3 * q * Math.sin(14 * f.a + f.ph));
    const y = Math.round(f.y - f.h) - camY;
    flameBlob(x, y, FLC[ci]);
    if (q <= 0.45) continue;
    const fr = Math.floor(10 * t) + Math.floor(8 * q);
    const ph = Math.floor(50 * f.ph);
    for (let j = 0; j < 3; j++) {
      const dx = Math.round((hash(2 * j, fr, ph) - 0.5) * 8 * q);
      const dy = Math.round((hash(2 * j + 1, fr, ph) - 0.5) * 6 * q);
      flameBlob(x + dx, y + dy, FLC[j < 2 ? ci : Math.min(6, ci + 1)]);
    }
  }
}

function riseCol(rise, height) {
  const q = Math.min(0.99, rise / height);
  return FLC[Math.min(5, Math.floor(6.5 * q))];
}

// A burning tree at view position (x, y), b seconds after it caught fire.
function treeFire(x, y, seed, b) {
  const f = Math.floor(8 * fxClock());
  const height = b < 4.5 ? 22 : 13;
  if (!Number.isInteger(x) || !Number.isInteger(y)) {
    fireDots(x, y, seed, f, height, flameBlob);
    return;
  }
  const st = fireStamp(seed, f, height);
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(st.c, (x - 6) * U, (y - height - 6) * U);
  cur.setTransform(U, 0, 0, U, 0, 0);
}

function fireDots(x, y, seed, f, height, dot) {
  for (let k = 0; k < 44; k++) {
    const u = hash(k, f, seed);
    const w = hash(k, f + 31, seed);
    const rise = Math.floor(Math.pow(u, 1.3) * height);
    dot(x - 6 + Math.floor(13 * w), y - 3 - rise, riseCol(rise, height));
  }
  dot(x - 2, y - height - 2 - 2 * Math.floor(3 * hash(f, 3, seed)), FLC[3]);
  dot(x + 2, Math.round(y - 0.7 * height) - 2 * Math.floor(3 * hash(f, 5, seed)), FLC[4]);
}

// A forest fire is thousands of dots a frame, but each tree's flames change
// only eight times a second: its dots are written into a stamp of its own
// at each change, with one put, and the frames between only stamp it. The
// stamp's box: 6 units either side, from height + 6 above to 3 above.
const FIRE_STAMPS = new Map();
const FIRE_KEEP = 256;

function fireStamp(seed, f, height) {
  const key = seed + "," + height + "@" + U;
  let st = FIRE_STAMPS.get(key);
  if (st && st.f === f) return st;
  if (!st) {
    if (FIRE_STAMPS.size >= FIRE_KEEP) FIRE_STAMPS.clear();
    const c = worldCanvas(13 * U, (height + 4) * U);
    const g = c.getContext("2d", WORLD_CANVAS);
    st = { c, g, img: g.createImageData(c.width, c.height), f: -1 };
    FIRE_STAMPS.set(key, st);
  }
  paintFire(st, seed, f, height);
  return st;
}

function paintFire(st, seed, f, height) {
  const d = st.img.data;
  const w = st.c.width;
  d.fill(0);
  fireDots(6, height + 6, seed, f, height, (x, y, col) => {
    const rgb = hexRGB(col);
    for (let yy = y * U; yy < (y + 1) * U; yy++) {
      for (let i = 4 * (yy * w + x * U), n = 0; n < U; n++, i += 4) {
        d[i] = rgb[0];
        d[i + 1] = rgb[1];
        d[i + 2] = rgb[2];
        d[i + 3] = 255;
      }
    }
  });
  st.g.putImageData(st.img, 0, 0);
  st.f = f;
}

// A burning skier or rider; seed 7 is a bird, which burns smaller.
function burnFx(x, y, seed) {
  const t = fxClock();
  if (seed === 7) {
    const f = Math.floor(10 * t);
    for (let k = 0; k < 7; k++) {
      const rise = Math.floor(8 * hash(k, f, 7));
      flameBlob(x - 3 + Math.floor(6 * hash(k, f + 31, 7)), y - rise, riseCol(rise, 8));
    }
    return;
  }
  const f = Math.floor(8 * t);
  for (let k = 0; k < 22; k++) {
    const u = hash(k, f, seed);
    const w = hash(k, f + 31, seed);
    const rise = Math.floor(22 * u * u);
    flameBlob(x - 5 + Math.floor(10 * w), y - 2 - rise, riseCol(rise, 22));
  }
  flameBlob(x - 1, y - 24 - 2 * Math.floor(3 * hash(f, 3, seed)), FLC[3]);
}

// ---- frags, falling crafts, explosions

function drawGrenFx(camX, camY) {
  drawWater(camX, camY);
  for (const g of s.gf || []) drawFrag(g, camX, camY);
  for (const c of [s.heli, s.rsc]) if (c && typeof c === "object" && c.dying) dyingSparks(c, camX, camY);
  for (const p of s.smk || []) {
    const k = p.age / 1.1;
    R(Math.round(p.x) - camX, Math.round(p.y - p.h) - camY, 1, 1, k < 0.4 ? "#3a3a3e" : k < 0.75 ? "#6a6a70" : "#9a9aa2");
  }
  for (const r of s.rings || []) drawRing(r, camX, camY);
  if (s.flash) drawBoomFlash(s.flash, camX, camY);
  for (const p of s.fx || []) drawPart(p, camX, camY);
}

function drawWater(camX, camY) {
  for (const d of s.wd || []) R(Math.round(d.x) - camX, Math.round(d.y - d.h) - camY, 1, 1, WATER_COL);
}

function drawFrag(g, camX, camY) {
  const u = g.u;
  const gx = Math.round(g.x0 + (g.tx - g.x0) * u) - camX;
  const gy = Math.round(g.y0 + (g.ty - g.y0) * u) - camY;
  const th = g.eh == null ? 38 : g.eh;
  const h = Math.round(10 + (th - 10) * u + 22 * Math.sin(Math.PI * u));
  R(gx - 1, gy, 2, 1, "#b4c0d6");
  R(gx - 1, gy - h - 1, 3, 3, "#1c2410");
  R(gx - 1, gy - h - 1, 2, 2, "#5b7a30");
  R(gx, gy - h - 2, 1, 1, "#9aa0aa");
}

function dyingSparks(c, camX, camY) {
  const t = fxClock();
  const x = Math.round(c.x) - camX;
  const y = Math.round(c.y - (c.z || 0)) - camY;
  for (let i = 0; i < 5; i++) {
    const a = 2.4 * i + 1.3 * Math.floor(10 * t);
    const col = i % 3 === 0 ? "#ffe066" : i % 2 ? "#ff9a2a" : "#d8402f";
    R(x + Math.round(Math.cos(a) * (3 + 2 * (i % 3))), y + Math.round(Math.sin(a) * (2 + 2 * (i % 2))), 1, 1, col);
  }
}

function drawRing(r, camX, camY) {
  const rad = Math.round(2 + 14 * r.size * (r.age / 0.3));
  const n = Math.max(12, 4 * rad);
  const x = Math.round(r.x) - camX;
  const y = Math.round(r.y - r.h) - camY;
  const col = r.age < 0.15 ? "#ffffff" : "#dfe8f6";
  for (let i = 0; i < n; i++) {
    if (i % 3 === 2) continue;
    const a = (6.2832 * i) / n;
    R(x + Math.round(Math.cos(a) * rad), y + Math.round(Math.sin(a) * rad * 0.7), 1, 1, col);
  }
}

function drawBoomFlash(f, camX, camY) {
  const arm = f.age < 0.06 ? 4 : 2;
  const x = Math.round(f.x) - camX;
  const y = Math.round(f.y - f.h) - camY;
  R(x - arm, y, 2 * arm + 1, 1, "#ffffff");
  R(x, y - arm, 1, 2 * arm + 1, "#ffffff");
}

function fireCol(k) {
  if (k < 0.12) return "#ffffff";
  if (k < 0.32) return "#ffe066";
  if (k < 0.58) return "#ff9a2a";
  return k < 0.82 ? "#d8402f" : "#5a3028";
}

function drawPart(p, camX, camY) {
  const x = Math.round(p.x) - camX;
  const y = Math.round(p.y - p.h) - camY;
  if (x < -8 || y < -8 || x > W + 8 || y > H + 8) return;
  const k = p.age / p.life;
  let col = p.c;
  if (p.k === "f") col = fireCol(k);
  else if (p.k === "p") col = k < 0.5 ? "#ffe066" : "#ff9a2a";
  else if (p.k === "s") {
    // Old smoke thins out to every other pixel.
    if (k > 0.65 && (x + y) % 2 !== 0) return;
    col = k < 0.3 ? "#3a3a3e" : k < 0.7 ? "#66666c" : "#9a9aa2";
  }
  R(x, y, 1, 1, col || "#2a2a2e");
}

// ---- the player's crash debris

function drawFx(camX, camY) {
  const cr = s.cr;
  if (!cr || typeof cr !== "object") return;
  const board = Array.isArray(cr.skis) && cr.skis.length === 1;
  const col = skiCol() || SKI0;
  for (const k of cr.skis || []) flyingSki(k, board, typeof col === "string" ? col : SKI0, camX, camY);
  const wet = !!cr.wet;
  for (const p of cr.parts || []) {
    const sz = p.life > 0.3 ? 2 : 1;
    const x = Math.round(p.x) - camX;
    const y = Math.round(p.y) - camY;
    R(x, y - Math.round(p.h || 0), sz, sz, wet ? "#eafcff" : "#ffffff");
    R(x, y + 1, sz, 1, wet ? "#7fd3ee" : "#aebfd9");
  }
}

function flyingSki(k, board, col, camX, camY) {
  const x = Math.round(k.x) - camX;
  const y = Math.round(k.y - (k.h || 0)) - camY;
  const c = Math.cos(k.rot || 0);
  const sn = Math.sin(k.rot || 0);
  const offs = board ? [-1, -0.5, 0, 0.5, 1] : [0];
  for (const o of offs) {
    const ox = -sn * o;
    const oy = c * o;
    L(Math.round(x - 5.5 * c + ox), Math.round(y - 5.5 * sn + oy), Math.round(x + 5.5 * c + ox), Math.round(y + 5.5 * sn + oy), col);
  }
}

// ---- thrown rocks

function drawSnow(camX, camY) {
  for (const r of s.rk || []) {
    const x = Math.round(r.x) - camX;
    const y = Math.round(r.y) - camY;
    const top = y - Math.round(Math.max(0, r.h));
    R(x - 1, y, 3, 1, "rgba(70,90,130,.22)");
    R(x, top - 1, 2, 2, "#7d828c");
    R(x, top - 1, 1, 1, "#9ba0aa");
    R(x + 1, top, 1, 1, "#555a64");
  }
  for (const p of s.rkf || []) {
    R(Math.round(p.x) - camX, Math.round(p.y - p.h) - camY, 1, 1, p.age < 0.3 ? "#9ba0aa" : "#6a6f79");
  }
}

// ---- invincibility

function drawIvSpark(x, y) {
  const t = fxClock();
  for (let i = 0; i < 7; i++) {
    const c = 5 * t + 0.57 * i;
    const k = Math.floor(c);
    const ph = c - k;
    const px = Math.round(2 * (x - 5 + 12 * hash(i, k, 61))) / 2;
    const py = Math.round(2 * (y - 20 + 17 * hash(i, k, 62))) / 2;
    const col = IV_COLS[(((i + k) % 4) + 4) % 4];
    if (ph < 0.3) {
      R(px - 0.5, py, 1.5, 0.5, col);
      R(px, py - 0.5, 0.5, 1.5, col);
    } else R(px, py, 0.5, 0.5, col);
  }
}

// ---- what the scene sorts by depth: boxes, stumps, chips and gore

function powerItems(camX, camY, add) {
  const box = (b, f) => {
    if (!b) return;
    const [x, y] = vp(b.x, b.y, camX, camY);
    if (x > -20 && x < W + 20 && y > -10 && y < H + 40) add(b.y, () => f(x, y));
  };
  box(s.pep, drawPepper);
  box(s.ivb, drawIvBox);
  box(s.swb, drawSawBox);
  box(s.grb, drawGrenBox);
  for (const st of s.stumps || []) {
    const [x, y] = vp(st.x, st.y, camX, camY);
    if (x > -20 && x < W + 20 && y > -20 && y < H + 20) add(st.y - 1, () => drawStump(st, x, y));
  }
  if ((s.chips && s.chips.length) || (s.gore && s.gore.length)) add(s.y + 1e6, () => drawBits(camX, camY));
}

function drawBits(camX, camY) {
  for (const p of s.chips || []) R(Math.round(p.x) - camX, Math.round(p.y - p.h) - camY, 1, 1, p.c);
  for (const p of s.gore || []) R(Math.round(p.x) - camX, Math.round(p.y - p.h) - camY, p.sz || 1, p.sz || 1, p.c);
}
