// The slope's obstacles: trees, dead trees, rocks, moguls, ramps and the
// boats of the sea, each painted once into the sprite cache, and drawObs,
// which picks an obstacle's look and burn state from the world hash.

const TREE_PAL = [
  { o: "#0a3320", d: "#145a31", m: "#1f8a47", l: "#35b35c", h: "#8be69a", s: "#ffffff", sd: "#cfe0f5" },
  { o: "#0a3320", d: "#145a31", m: "#1f8a47", l: "#35b35c", h: "#8be69a", s: "#ffffff", sd: "#cfe0f5" },
  { o: "#0b3430", d: "#1b6b57", m: "#2c9a78", l: "#52c79a", h: "#aaf0d2", s: "#ffffff", sd: "#cfe0f5" },
  { o: "#0a2c1c", d: "#124e30", m: "#1a7646", l: "#2c9f5e", h: "#6ad698", s: "#ffffff", sd: "#cfe0f5" },
];
const DEAD_O = "#241a10";
const DEAD_T = ["#3b2a1b", "#5a4331", "#7d6249", "#a08a6c"];
const RP = ["#232a38", "#4b5568", "#6b7689", "#8d98ab", "#b4bfd0", "#dfe7f2"];
const SNP = ["#3f5278", "#8aa5cf", "#b0c7ea", "#d3e2f6", "#eef5ff", "#ffffff"];
const BOATC = ["#d62828", "#ee7a1f", "#f2c91d", "#8fd12f", "#2fa84f", "#1fb5a0", "#2ac0e8", "#2f6fe0",
  "#2a3fa0", "#8a43c9", "#d0409a", "#f58ab4", "#8a5a2f", "#2a2a34", "#e8edf2", "#8b93a1"];
const STAR_ROWS = ["...Y...", "..YYY..", "YYYYYYY", ".YYYYY.", "..YYY..", ".YY.YY."];
const ROCK_SHADOW = ["#b3c5e0", "#c9d8ee", "#c9d8ee"];

// Shadow rows on the snow: row i is widths[i] wide, centred on cx.
function shadowRows(px, cx, row, widths, cols) {
  widths.forEach((w, i) => px(cx - w / 2, row + i, w, 1, cols[Math.min(i, cols.length - 1)]));
}

function treeShadow(px, cx, row, shift) {
  for (let i = 0; i < 4; i++) {
    const w = 22 - 5 * i;
    px(cx + shift - w / 2, row + i, w, 1, i < 2 ? "#c3d3ea" : "#d3dff0");
  }
}

// The seven-wide star of the Christmas trees and the invincibility box.
function paintStar(px, x, y, col, light) {
  STAR_ROWS.forEach((row, r) => {
    for (let c = 0; c < 7; c++) if (row[c] === "Y") px(x + c, y + r, 1, 1, col);
  });
  px(x + 3, y + 1, 1, 1, light);
  px(x + 2, y + 2, 3, 1, light);
}

// ---- trees

function crownCol(P, k, r, xx, hw) {
  if (Math.abs(xx) === hw || r === 16) return P.o;
  const u = xx / hw;
  if (r <= (k === 4 ? 4 : 2)) return u > 0.1 ? P.sd : P.s;
  if ((r + k) % 4 === 3 && hw > 2 && Math.abs(xx) === hw - 1) return P.s;
  let t = u < -0.42 ? 3 : u < 0.12 ? 2 : 1;
  const odd = ((xx + r) & 1) === 1;
  if (odd && Math.abs(u + 0.42) < 0.12) t = t === 3 ? 2 : 3;
  else if (odd && Math.abs(u - 0.12) < 0.12) t = t === 2 ? 1 : 2;
  if (r >= 13) t = Math.max(1, t - 1);
  if ((7 * xx + 13 * r + 5 * k) % 11 === 0) t = Math.max(1, t - 1);
  if (t === 3) return (xx + 2 * r) % 7 === 0 ? P.h : P.l;
  return t === 2 ? P.m : P.d;
}

function crownTier(px, P, v, k, cx, ay) {
  const bw = Math.round(14 - 2.4 * k) + (v === 1 ? 1 : 0);
  const top = ay - (12 + 10 * k) - 16;
  for (let r = 0; r <= 16; r++) {
    const hw = r === 16 ? bw + 1 : Math.round(bw * Math.pow(r / 16, 0.85)) + ((r + k) % 4 === 3 ? 1 : 0);
    for (let xx = -hw; xx <= hw; xx++) px(cx + xx, top + r, 1, 1, crownCol(P, k, r, xx, hw));
  }
}

function paintTree(px, v, star) {
  const cx = 20;
  const ay = 74;
  treeShadow(px, cx, ay, 3);
  for (let r = 0; r < 14; r++) {
    const w = r >= 12 ? 6 : 4;
    const l = cx - w / 2;
    px(l, ay - 14 + r, w, 1, "#4a2c14");
    px(l + 1, ay - 14 + r, w - 2, 1, "#6b4423");
    if (r % 3 === 0) px(l + 1, ay - 14 + r, 1, 1, "#8a5b2f");
  }
  for (let k = 0; k < 5; k++) crownTier(px, TREE_PAL[v], v, k, cx, ay);
  if (star) paintStar(px, cx - 3, 0, "#ffd23f", "#fff3a6");
}

function treeSprite(v, star) {
  return getSprite("tree" + v + (star ? "x" : ""), 40, 84, 20, 74, (px) => paintTree(px, v, star));
}

function tree(x, y, v, star) {
  blitSway(treeSprite(v, star), x, y, 0.045 * x + 0.01 * y);
}

// ---- dead trees

// Branches: base height, points (offset from the trunk, height), thickness.
const DEAD_BRANCHES = [
  [13, [[0, 13], [-7, 16], [-13, 12], [-19, 15]], 3, 1],
  [25, [[0, 25], [6, 30], [12, 29], [17, 36]], 3, 1],
  [29, [[5, 31], [8, 37], [7, 43]], 2, 1],
  [35, [[0, 35], [-5, 40], [-9, 39], [-12, 45]], 2, 1],
  [8, [[0, 8], [6, 10], [8, 8]], 2, 2],
];

function deadTone(xx, r, hw) {
  const u = xx / hw;
  let t = u < -0.35 ? 2 : u < 0.25 ? 1 : 0;
  if (((xx + r) & 1) === 1 && Math.abs(u + 0.35) < 0.2) t = t === 2 ? 1 : 2;
  if ((5 * xx + 3 * r) % 6 === 0) t = Math.max(0, t - 1);
  if ((3 * xx + 7 * r) % 11 === 0) t = Math.min(3, t + 1);
  return DEAD_T[t];
}

// One stroke along a polyline; the outline pass paints each block one pixel
// larger all round, the fill pass the wood with a snow row every third step.
function deadStroke(px, pts, t0, t1, outline) {
  const n = pts.length - 1;
  for (let g = 0; g < n; g++) {
    const th = Math.round(t0 + ((t1 - t0) * g) / Math.max(1, n - 1));
    const [x0, y0] = pts[g];
    const [x1, y1] = pts[g + 1];
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0), 1);
    for (let i = 0; i <= steps; i++) {
      const bx = Math.round(x0 + ((x1 - x0) * i) / steps) - Math.floor(th / 2);
      const by = Math.round(y0 + ((y1 - y0) * i) / steps) - 1;
      if (outline) {
        px(bx - 1, by - 1, th + 2, 4, DEAD_O);
        continue;
      }
      px(bx, by, th, 2, DEAD_T[1]);
      px(bx, by, 1, 2, DEAD_T[2]);
      px(bx + th - 1, by + 1, 1, 1, DEAD_T[0]);
      if (i % 3 === 0) px(bx, by - 1, th, 1, "#ffffff");
    }
  }
}

function deadStrokes(px, mid, ay, top, outline) {
  for (const [base, pts, t0, t1] of DEAD_BRANCHES) {
    const c = mid(ay - Math.round(0.85 * base));
    const line = pts.map(([dx, h]) => [c + Math.round(0.85 * dx), ay - Math.round(0.85 * h)]);
    deadStroke(px, line, t0, t1, outline);
  }
  const tc = mid(top + 2);
  deadStroke(px, [[tc, top + 2], [tc - 2, top - 3]], 2, 1, outline);
  deadStroke(px, [[tc, top + 2], [tc + 3, top - 1]], 2, 1, outline);
}

function deadBaseSnow(px, c, ay) {
  px(c - 3, ay - 1, 7, 1, "#ffffff");
  px(c - 3, ay - 2, 6, 1, "#ffffff");
  px(c - 1, ay - 3, 3, 1, "#ffffff");
}

function paintDead(px, v) {
  const cx = 22;
  const ay = 52;
  const n = 43;
  const top = ay - n;
  const mid = (yy) => cx + Math.round(2.4 * Math.sin(((yy - top) / n) * 3.4 + 1.3 * v));
  treeShadow(px, cx, ay, 2);
  deadStrokes(px, mid, ay, top, true);
  for (let r = 0; r < n; r++) {
    const hw = Math.round(1 + 3.4 * Math.pow(r / n, 1.3)) + (r >= n - 3 ? 1 : 0) + (r >= n - 2 ? 1 : 0);
    const c = mid(top + r);
    for (let xx = -hw; xx <= hw; xx++) {
      let col;
      if (r === 0 || Math.abs(xx) === hw) col = DEAD_O;
      else if (r === 1) col = "#ffffff";
      else col = deadTone(xx, r, hw);
      px(c + xx, top + r, 1, 1, col);
    }
  }
  const kr = top + Math.round(0.62 * n);
  px(mid(kr) - 1, kr - 2, 3, 5, DEAD_O);
  px(mid(kr), kr - 1, 1, 3, DEAD_T[0]);
  deadStrokes(px, mid, ay, top, false);
  deadBaseSnow(px, mid(ay - 1), ay);
}

// The broken dead tree: a trunk cut diagonally, lower on the left.
function paintDeadStump(px) {
  const cx = 22;
  const ay = 22;
  const top = ay - 16;
  treeShadow(px, cx, ay, 2);
  for (let r = 0; r < 16; r++) {
    const hw = Math.round(5 + (3 * r) / 15);
    for (let xx = -hw; xx <= hw; xx++) {
      const cut = Math.max(0, Math.round(4 - 0.55 * (xx + 6))) + (xx % 4 === 1 ? 1 : 0);
      if (r < cut) continue;
      let col;
      if (Math.abs(xx) === hw) col = DEAD_O;
      else if (r === cut) col = "#ffffff";
      else col = deadTone(xx, r, hw);
      px(cx + xx, top + r, 1, 1, col);
    }
  }
  // A splinter standing up on the high side, and a knot hole.
  px(cx + 3, top - 4, 2, 4, DEAD_O);
  px(cx + 3, top - 3, 1, 3, DEAD_T[2]);
  px(cx - 2, top + 7, 3, 4, DEAD_O);
  px(cx - 1, top + 8, 1, 2, DEAD_T[0]);
  deadBaseSnow(px, cx, ay);
}

function deadSprite(v) {
  if (v === 3) return getSprite("dead12stump", 44, 30, 22, 22, paintDeadStump);
  const shape = v === 1 ? 1 : 0;
  return getSprite("dead12" + shape, 44, 60, 22, 52, (px) => paintDead(px, shape));
}

// Variants 0 and 1 are the two shapes, 2 is shape 0 mirrored, 3 the broken one.
function dead(x, y, v) {
  const e = deadSprite(v);
  if (v === 2) blitF(e, x, y);
  else blit(e, x, y);
}

// ---- rocks and moguls

function rockCol(P, i, n, xx, l, r, seed, snow) {
  if (xx === l || xx === r || i === 0 || i === n - 1) return P[0];
  const u = r > l ? (xx - l) / (r - l) : 0.5;
  const v = n > 1 ? i / (n - 1) : 0;
  if (snow && i <= 2 && u > 0.12 && u < 0.88) return u > 0.6 ? "#cfe0f5" : "#ffffff";
  if (snow && i === 3 && (xx & 1) === 1 && u > 0.2 && u < 0.8) return "#ffffff";
  if (!snow && i === 1 && u > 0.3 && u < 0.7) return P[5];
  let f = 1.7 * (1 - u) + 2.1 * (1 - v) - 0.25;
  if (u > 0.55) f -= 1;
  if (u > 0.8) f -= 0.5;
  if (v < 0.45 && u < 0.35) f += 0.6;
  let t = Math.floor(f);
  if (f - t > 0.6 && ((xx + i) & 1) === 1) t++;
  if ((5 * xx + 7 * i + seed) % 13 === 0) t--;
  if ((3 * xx + 11 * i + seed) % 17 === 0) t++;
  return P[Math.max(0, Math.min(4, t)) + 1];
}

// rows: (left, right) offsets from cx, the first at row top.
function rockPart(px, rows, cx, top, seed, snow, P) {
  const n = rows.length;
  rows.forEach(([l, r], i) => {
    for (let xx = l; xx <= r; xx++) px(cx + xx, top + i, 1, 1, rockCol(P, i, n, xx, l, r, seed, snow));
  });
}

function rockProf(w, h) {
  const rows = [];
  for (let y = 0; y < h; y++) {
    const f = y / (h - 1);
    let k = Math.min(1, Math.pow(Math.sin((Math.min(1, 1.12 * f) * Math.PI) / 2), 0.7));
    if (y === h - 1) k *= 0.93;
    const hw = Math.max(1, Math.round((k * w) / 2));
    rows.push([-hw, hw]);
  }
  return rows;
}

const SMALL_ROCK = [[-2, 2], [-3, 3], [-4, 4], [-4, 4], [-3, 4], [-3, 3]];
const BIG_ROCK = [[-3, 2], [-5, 4], [-7, 6], [-8, 8], [-9, 9], [-10, 10], [-10, 11], [-11, 11], [-11, 12],
  [-12, 12], [-12, 12], [-12, 12], [-12, 12], [-11, 12], [-11, 11], [-10, 10], [-9, 9], [-8, 8]];
const MOGUL_ROWS = [[-4, 4], [-7, 7], [-9, 9], [-11, 11], [-12, 12], [-13, 13], [-14, 14], [-14, 14], [-13, 13]];

function paintRock(px, v) {
  shadowRows(px, 20, 22, [32, 24, 16], ROCK_SHADOW);
  rockPart(px, SMALL_ROCK, v === 0 ? 35 : 5, 22 - 5, 7 + v, false, RP);
  rockPart(px, BIG_ROCK, v === 0 ? 19 : 21, 22 - 17, 3 + 4 * v, true, RP);
}

function paintCluster(px) {
  shadowRows(px, 24, 22, [36, 28, 20], ROCK_SHADOW);
  for (const [w, h, dx, seed] of [[22, 17, -3, 7], [10, 9, -17, 9], [8, 7, 14, 11]]) {
    rockPart(px, rockProf(w, h), 24 + dx, 22 - h + 1, seed, false, RP);
  }
}

// Variants 0 and 1 are single rocks, 2 the cluster.
function rock(x, y, v) {
  if (v === 2) blit(getSprite("rock3", 48, 28, 24, 22, paintCluster), x, y);
  else blit(getSprite("rock" + v, 40, 28, 20, 22, (px) => paintRock(px, v)), x, y);
}

function paintMogul(px, v) {
  shadowRows(px, 18, 10, [30, 22, 14], ROCK_SHADOW);
  rockPart(px, MOGUL_ROWS, v === 0 ? 17 : 19, 10 - 8, 5 + 3 * v, false, SNP);
}

function mogul(x, y, v) {
  blit(getSprite("mogul" + v, 36, 16, 18, 10, (px) => paintMogul(px, v)), x, y);
}

// ---- the ramp: a wooden kicker seen from behind

function rampEdge(xx, hw) {
  const d = hw - Math.abs(xx);
  const left = xx < 0;
  if (d === 0) return "#1b2744";
  if (d === 1) return "#5e3a18";
  if (d === 2) return left ? "#cf9a52" : "#a8702f";
  if (d === 3) return left ? "#a8702f" : "#7a4a21";
  return null;
}

function rampDeckCol(xx, r, hw) {
  if (r === 0) return "#1b2744";
  const edge = rampEdge(xx, hw);
  if (edge) return edge;
  if (r === 1) return "#8b5a2b";
  const even = Math.floor(r / 3) % 2 === 0;
  const d = hw - Math.abs(xx);
  if (r % 3 === 0) return d === 4 || Math.abs(xx) <= 1 ? "#2a1808" : "#6e4520";
  if ((r === 5 || r === 12) && d === 2) return "#f3e2b5";
  if (r % 3 === 1 && xx < 0) return even ? "#cfa35f" : "#b9874a";
  if ((3 * xx + 7 * r) % 11 === 0) return even ? "#a87b3e" : "#8f6230";
  return even ? "#c19450" : "#a9783a";
}

function paintRampFront(px, cx, top) {
  for (let r = 0; r < 6; r++) {
    for (let xx = -24; xx <= 24; xx++) {
      const i = xx + 24;
      const even = Math.floor(i / 6) % 2 === 0;
      let col;
      if (Math.abs(xx) === 24 || r === 5) col = "#1b2744";
      else if (r === 0) col = "#d9a85f";
      else if (i % 6 === 0) col = "#4a2c12";
      else if (r === 1 && i % 6 === 3) col = "#2a1808";
      else if (r === 3) col = even ? "#7a4e22" : "#6a421c";
      else col = even ? "#b17a3e" : "#9a6330";
      px(cx + xx, top + r, 1, 1, col);
    }
  }
}

function paintRamp(px) {
  const cx = 28;
  shadowRows(px, cx, 28, [52, 44, 36, 28], ["#aebfdc", "#aebfdc", "#c5d3ea"]);
  for (let r = 0; r < 18; r++) {
    const hw = 13 + Math.round((11 * r) / 17);
    for (let xx = -hw; xx <= hw; xx++) px(cx + xx, 4 + r, 1, 1, rampDeckCol(xx, r, hw));
  }
  // Two chevrons pointing down the deck.
  for (const start of [4, 11]) {
    for (let j = 0; j < 6; j++) {
      const y = 4 + start + j;
      const step = Math.round(1.5 * j);
      for (const mx of [cx - 9 + step, cx + 7 - step]) {
        px(mx, y, 2, 1, "#2e7bd0");
        px(mx, y + 1, 2, 1, "#8fb4e6");
      }
    }
  }
  paintRampFront(px, cx, 22);
}

function ramp(x, y) {
  blit(getSprite("ramp3", 56, 34, 28, 28, paintRamp), x, y);
}

// ---- boats

function hullPal(c) {
  return { dk: mixc(c, "#000000", 0.4), md: c, lt: mixc(c, "#ffffff", 0.4) };
}

// Foam along the waterline, then four rows of water shadow.
function boatWater(px, cx, foamY, hw, waterW) {
  px(cx - hw - 2, foamY, 2 * hw + 5, 1, "#ffffff");
  px(cx - hw - 4, foamY + 1, 2 * hw + 9, 1, "#c9ecf8");
  for (let i = 0; i < 4; i++) {
    const w = waterW - 6 * i;
    px(cx - w / 2, foamY + 2 + i, w, 1, i === 0 ? "#2f8fc0" : "#4aa6d2");
  }
}

// A small hull, ending 3 above the anchor: deck, rail, a white stripe on
// row 4, lit from the left.
function smallHull(px, cx, top, hws, c) {
  const P = hullPal(c);
  hws.forEach((hw, i) => {
    for (let xx = -hw; xx <= hw; xx++) {
      const u = xx / hw;
      let col;
      if (Math.abs(xx) === hw || i === hws.length - 1) col = "#0a1e33";
      else if (i === 0) col = "#e9d3a8";
      else if (i === 1) col = "#a9814e";
      else if (i === 4) col = "#f4f8ff";
      else if (u < -0.35) col = P.lt;
      else if (u < 0.2 && i <= 6) col = P.md;
      else col = P.dk;
      px(cx + xx, top + i, 1, 1, col);
    }
  });
}

function sailCol(i, w, j, rows) {
  if (i === w - 1 || j === rows - 1) return "#5a6b85";
  const f = i / w;
  return f < 1 / 3 ? "#ffffff" : f < 2 / 3 ? "#eaf2fc" : "#cfe0f5";
}

function paintSailBoat(px, v) {
  const c = BOATC[v];
  const cx = 30;
  boatWater(px, cx, 54, 8, 42);
  px(cx, 6, 1, 38, "#7a5230");
  for (let j = 0; j < 32; j++) {
    const w = 1 + Math.round(0.6 * j);
    for (let i = 0; i < w; i++) px(cx + 1 + i, 9 + j, 1, 1, sailCol(i, w, j, 32));
  }
  for (let j = 0; j < 24; j++) {
    const w = 1 + Math.round(0.45 * j);
    for (let i = 0; i < w; i++) px(cx - 1 - i, 17 + j, 1, 1, sailCol(i, w, j, 24));
  }
  px(cx + 1, 6, 7, 1, c);
  px(cx + 1, 7, 5, 1, c);
  px(cx + 1, 8, 3, 1, hullPal(c).dk);
  smallHull(px, cx, 44, [18, 18, 17, 17, 16, 15, 14, 12, 10, 8], c);
}

function paintMotorBoat(px, v) {
  const c = BOATC[v];
  const cx = 30;
  boatWater(px, cx, 54, 8, 46);
  px(cx + 2, 22, 1, 10, "#5a6270");
  px(cx + 3, 22, 5, 2, hullPal(c).dk);
  px(cx - 10, 30, 17, 14, "#0a1e33");
  px(cx - 9, 31, 15, 2, c);
  const walls = ["#ffffff", "#f4f8ff", "#e8eef6", "#dde5f0", "#d2dbe8", "#c9d4e2"];
  for (let r = 0; r < 10; r++) px(cx - 9, 33 + r, 15, 1, walls[Math.min(5, Math.floor(r / 2))]);
  for (const wx of [cx - 8, cx - 3, cx + 2]) {
    px(wx, 35, 3, 2, "#6aa0c8");
    px(wx, 37, 3, 2, "#2a5a8a");
  }
  smallHull(px, cx, 44, [19, 19, 18, 18, 17, 16, 14, 12, 10, 8], c);
  px(cx - 16, 46, 3, 3, "#d62828");
  px(cx - 15, 47, 1, 1, "#ffffff");
}

const TANKER_R = [40, 40, 39, 38, 37, 36, 34, 32, 30, 27, 24, 21];
const TANKER_L = [-36, -36, -36, -36, -36, -35, -35, -34, -33, -31, -29, -27];

function tankerCol(P, i, xx, l, r) {
  if (xx === l || xx === r || i === 11) return "#0a1e33";
  if (i === 0) return "#6b7686";
  if (i === 1) return "#3a4558";
  if (i >= 8) return i === 10 ? "#7a1818" : "#b02a2a";
  if (i === 4 && (xx & 1) === 0) return "#ffffff";
  const base = i <= 3 ? P.lt : i <= 5 ? P.md : P.dk;
  return (xx - l) % 12 === 0 ? mixc(base, "#000000", 0.3) : base;
}

function paintTanker(px, v) {
  const c = BOATC[v];
  const P = hullPal(c);
  const cx = 50;
  boatWater(px, cx + 2, 56, 28, 84);
  for (const mx of [cx + 2, cx + 32]) px(mx, 24, 1, 20, "#5a6270");
  for (let k = 0; k < 5; k++) {
    const tx = cx - 14 + 10 * k;
    px(tx, 40, 8, 4, "#2a3039");
    px(tx + 1, 39, 6, 4, "#8b93a1");
    px(tx + 2, 39, 3, 1, "#b7c2d1");
  }
  px(cx - 16, 43, 50, 1, "#5a6270");
  // The white superstructure at the stern, the funnel above it.
  px(cx - 34, 26, 17, 18, "#0a1e33");
  px(cx - 33, 27, 15, 16, "#f4f8ff");
  px(cx - 33, 35, 15, 8, "#dde5f0");
  for (const wy of [29, 33, 38]) for (let wx = cx - 32; wx < cx - 19; wx += 3) px(wx, wy, 2, 1, "#2a5a8a");
  px(cx - 30, 14, 7, 12, "#0a1e33");
  px(cx - 29, 15, 5, 11, c);
  px(cx - 29, 18, 5, 2, "#1c1c24");
  for (let i = 0; i < 12; i++) {
    const l = TANKER_L[i];
    const r = TANKER_R[i];
    for (let xx = l; xx <= r; xx++) px(cx + xx, 44 + i, 1, 1, tankerCol(P, i, xx, l, r));
  }
}

// Kind 0 sailing boat, 1 motor boat, 2 tanker; v the colour number.
function boatSprite(kind, v) {
  if (kind === 2) return getSprite("boatT2" + v, 100, 76, 50, 58, (px) => paintTanker(px, v));
  if (kind === 1) return getSprite("boatB" + v, 60, 68, 30, 56, (px) => paintMotorBoat(px, v));
  return getSprite("boat" + v, 60, 68, 30, 56, (px) => paintSailBoat(px, v));
}

function stampBoat(kind, x, y, v, mirrored) {
  const e = boatSprite(kind, v);
  if (mirrored) blitF(e, x, y);
  else blit(e, x, y);
}

function boat(x, y, v, mirrored) {
  stampBoat(0, x, y, v, mirrored);
}

function boat2(x, y, v, mirrored) {
  stampBoat(1, x, y, v, mirrored);
}

function tanker(x, y, v, mirrored) {
  stampBoat(2, x, y, v, mirrored);
}

// ---- drawObs: which look an obstacle has, and how far it has burnt

// 21 to 25 December by the local date.
function xmasDays() {
  const d = new Date();
  return d.getMonth() === 11 && d.getDate() >= 21 && d.getDate() <= 25;
}

function fireRec(m, k) {
  if (!m) return null;
  if (m instanceof Map) return m.get(k) || null;
  return Object.prototype.hasOwnProperty.call(m, k) ? m[k] : null;
}

// Seconds since the obstacle caught fire, or -1. With two players both
// players' fires count; the older one shows.
function burnAge(o) {
  let age = -1;
  for (let i = 0; i < (NP === 2 ? 2 : 1); i++) {
    const f = fireRec(rec(i).tb, o.k);
    if (f && typeof f.age === "number" && f.age > age) age = f.age;
  }
  return age;
}

function burnSmoke(x, y) {
  const t = (s && s.anim) || 0;
  for (let i = 0; i < 2; i++) {
    const p = (((0.7 * t + i / 2) % 1) + 1) % 1;
    R(x - 2 + 2 * i, y - 8 - Math.round(16 * p), 2, 2, p < 0.5 ? "#6b6b6b" : "#929292");
  }
}

// From 6 s a tree stands as the dead tree of its own variant, a dead tree
// as a charred stub; both smoke until 10 s.
function burntOb(o, x, y, v, age) {
  if (o.t === 0) dead(x, y, v);
  else {
    R(x - 2, y - 6, 4, 6, "#17110d");
    R(x - 1, y - 7, 2, 2, "#0e0b09");
  }
  R(x - 3, y, 7, 1, "#2a2a2e");
  if (age < 10) burnSmoke(x, y);
}

function drawWood(o, x, y, xi, yi) {
  const v = Math.floor(4 * hash(xi, yi, o.t === 0 ? 94 : 93));
  const age = burnAge(o);
  if (age >= 6) {
    burntOb(o, x, y, v, age);
    return;
  }
  if (o.t === 0) tree(x, y, v, hash(xi, yi, 91) < 0.04 && xmasDays());
  else dead(x, y, v);
  if (age >= 0) treeFire(x, y, xi, age);
}

// The same hash as boatR, so the boat drawn is the boat that collides.
function drawBoatOb(x, y, xi, yi) {
  const r = hash(xi, yi, 78);
  const kind = r < 0.4 ? 0 : r < 0.75 ? 1 : 2;
  stampBoat(kind, x, y, Math.floor(16 * hash(xi, yi, 77)), hash(xi, yi, 79) < 0.5);
}

// One obstacle at view position (x, y). Filtering (obOk, cuts) is the
// caller's: this paints whatever it is given.
function drawObs(o, x, y) {
  const xi = Math.trunc(o.x);
  const yi = Math.trunc(o.y);
  if (o.t <= 1 && o.y >= TREE_END) drawBoatOb(x, y, xi, yi);
  else if (o.t <= 1) drawWood(o, x, y, xi, yi);
  else if (o.t === 2) rock(x, y, Math.floor(3 * hash(xi, yi, 95)));
  else if (o.t === 3) mogul(x, y, ((Math.trunc(7 * o.x) % 2) + 2) % 2);
  else ramp(x, y);
}
