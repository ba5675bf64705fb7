// The ground under everything: groomed lanes with their distance markers,
// the snow grain, the walls of snow at the world's sides and the avalanche
// front. All of it follows from the world hash; 80_ground_tiles.js paints
// the ground into tiles that the frames stamp.

const MKS = 500 * M;
const MKG = {
  0: ["###", "#.#", "#.#", "#.#", "###"],
  1: [".#.", "##.", ".#.", ".#.", "###"],
  2: ["###", "..#", "###", "#..", "###"],
  3: ["###", "..#", "###", "..#", "###"],
  4: ["#.#", "#.#", "###", "..#", "..#"],
  5: ["###", "#..", "###", "..#", "###"],
  6: ["###", "#..", "###", "#.#", "###"],
  7: ["###", "..#", ".#.", ".#.", ".#."],
  8: ["###", "#.#", "###", "#.#", "###"],
  9: ["###", "#.#", "###", "..#", "###"],
  m: [".....", "####.", "#.#.#", "#.#.#", "#.#.#"],
  W: ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
  I: ["###", ".#.", ".#.", ".#.", "###"],
  N: ["#..#", "##.#", "#.##", "#..#", "#..#"],
  E: ["###", "#..", "##.", "#..", "###"],
  R: ["##.", "#.#", "##.", "#.#", "#.#"],
};
const MARK_BITS = new Map();
const MARK_EDGE = "#8497b8";
const MARK_INK = "#44546f";
const WALL_MIX = "#cfe0f5";

// Lanes in drawing order: centre, half width, first row, edge colour key.
const LANES = [
  { at: (y) => laneG(y), hw: GHW, from: LS, edge: "edgeG" },
  { at: (y) => laneB(y), hw: BHW, from: LS, edge: "edgeB" },
  { at: (y) => laneK(y), hw: RHW, from: LS3, edge: "edgeK" },
];

// Five rows of "#"/"." for a label, glyphs one unlit column apart.
function markBits(label) {
  let rows = MARK_BITS.get(label);
  if (rows) return rows;
  rows = ["", "", "", "", ""];
  let first = true;
  for (const ch of String(label)) {
    const g = MKG[ch];
    if (!g) continue;
    for (let r = 0; r < 5; r++) rows[r] += (first ? "" : ".") + g[r];
    first = false;
  }
  MARK_BITS.set(label, rows);
  return rows;
}

// One row of a label at (x, y) in the given colour.
function markRow(bits, x, y, col) {
  for (let i = 0; i < bits.length; i++) if (bits[i] === "#") R(x + i, y, 1, 1, col);
}

function inMark(x, y) {
  const n = Math.round(y / MKS);
  if (n < 1 || Math.abs(y - n * MKS) > 4 || y < LS || y >= laneEnd()) return false;
  if (Math.abs(x - laneG(y)) <= GHW || Math.abs(x - laneB(y)) <= BHW) return true;
  return y >= LS3 && Math.abs(x - laneK(y)) <= RHW;
}

// Inset of a lane's rounded start, k rows after it begins; -1 past the rounding.
function laneInset(k) {
  if (k >= 9) return -1;
  const u = (9 - k) / 9;
  return Math.round(9 * (1 - Math.sqrt(1 - u * u)));
}

function drawLanes(camX, camY) {
  const end = laneEnd();
  for (let r = 0; r < H; r++) {
    const y = camY + r;
    if (y < LS || y >= end) continue;
    for (const lane of LANES) {
      if (y < lane.from) continue;
      const c = Math.round(lane.at(y)) - camX;
      if (c + lane.hw < 0 || c - lane.hw > W) continue;
      laneRow(lane, c, r, y);
    }
  }
}

function laneRow(lane, c, r, y) {
  const hw = lane.hw;
  const l = c - hw;
  const inset = laneInset(y - lane.from);
  const round = inset >= 0;
  const a = l + (round ? inset : 0);
  const w2 = 2 * hw - 2 * (round ? inset : 0);
  if (w2 <= 0) return;
  R(a, r, w2, 1, C.band);
  let left = a;
  let right = a + w2 - 1;
  if (round) {
    const one = w2 === 1;
    if (!one || (a + y) % 2 === 0) R(--left, r, 1, 1, C.band);
    if (!one || (a + y) % 2 !== 0) R(++right, r, 1, 1, C.band);
  } else {
    if (Math.floor(y / 8) % 2 === 1) R(c, r, 1, 1, C.dash);
    laneMark(l, c, hw, r, y);
  }
  R(left, r, 1, 1, C[lane.edge]);
  R(right, r, 1, 1, C[lane.edge]);
}

function laneMark(l, c, hw, r, y) {
  const n = Math.round(y / MKS);
  if (n < 1) return;
  const d = y - n * MKS;
  if (Math.abs(d) > 4) return;
  if (Math.abs(d) === 4) {
    R(l, r, 2 * hw, 1, MARK_EDGE);
    return;
  }
  R(l + 1, r, 2 * hw - 2, 1, C.g1);
  if (Math.abs(d) > 2) return;
  const bits = markBits(n * 500 + "m");
  const bw = bits[0].length;
  if (bw > 2 * hw - 4) return;
  markRow(bits[d + 2], c - Math.floor(bw / 2), r, MARK_INK);
}

// The grain dot of a 4-unit cell (world units) for hash h.
function grainAt(cx, cy, h) {
  return [cx * 4 + (Math.floor(1000 * h) % 4), cy * 4 + (Math.floor(10000 * h) % 4)];
}

function grainCols(y) {
  if (y >= BCH1) return ["#7fd3ee", "#a6e4f6", "#eafcff"];
  if (y >= BCH0) return ["#d4be84", "#c4ab70", "#f4e8c0"];
  return [C.g1, C.g2, C.g3];
}

// Calls fn(h, x, y) for the dot of every 4-unit cell over the view rows
// 0..rows whose world hash with this seed is at most max.
function grainCells(camX, camY, rows, seed, max, fn) {
  // A dash from the cell left of the view reaches into it.
  const x0 = Math.floor(camX / 4) - 1;
  const x1 = Math.floor((camX + W) / 4);
  const y1 = Math.floor((camY + rows) / 4);
  for (let cy = Math.floor(camY / 4); cy <= y1; cy++) {
    for (let cx = x0; cx <= x1; cx++) {
      const h = hash(cx, cy, seed);
      if (h > max) continue;
      const [gx, gy] = grainAt(cx, cy, h);
      fn(h, gx, gy);
    }
  }
}

// A grain dot at view (x, y): the darkest and rarest a dot, then a dash.
function grainDot(h, x, y, cols, dark, dash) {
  if (h < dark) R(x, y, 1, 1, cols[2]);
  else if (h < dash) R(x, y, 3, 1, cols[1]);
  else R(x, y, 1, 1, cols[0]);
}

function drawGrain(camX, camY) {
  grainCells(camX, camY, H, 41, 0.16, (h, gx, gy) => {
    if (!inMark(gx, gy)) grainDot(h, gx - camX, gy - camY, grainCols(gy), 0.012, 0.05);
  });
}

// A wobble of the world hash along a line, smooth between whole steps of 8.
function hashLine(v) {
  const u = v / 8;
  const i = Math.floor(u);
  const f = u - i;
  return hash(i, 7, 3) * (1 - f) + hash(i + 1, 7, 3) * f;
}

function wallFront(side, y) {
  const hh = hashLine(y);
  return side * (XLIM - 4) - side * (1.5 * Math.sin(0.11 * y) + 2.5 * Math.sin(0.047 * y) + 1.2 * (2 * hh - 1));
}

function drawEdge(camX, camY) {
  for (const side of [-1, 1]) {
    const wall = side * (XLIM - 4);
    if (side > 0 ? wall - 12 > camX + W : wall + 12 < camX) continue;
    wallSide(side, camX, camY);
  }
}

function wallSide(side, camX, camY) {
  const body = mixc(C.snow, WALL_MIX, 0.42);
  const fronts = [];
  for (let r = 0; r < H; r += 2) {
    const y = camY + r;
    const fx = Math.round(wallFront(side, y)) - camX;
    fronts.push(fx);
    if (side > 0) R(fx, r, W - fx, 2, body);
    else R(0, r, fx + 1, 2, body);
    wallFleck(side, fx, r, y);
    wallShade(side, fx, r);
  }
  wallGrain(side, camX, camY, fronts);
}

function wallFleck(side, fx, r, y) {
  const h = hash(Math.floor(y / 2), 0, 9);
  if (h > 0.7) R(fx + side * (2 + Math.floor(26 * h)), r, 1, 1, "#ffffff");
  else if (h < 0.18) R(fx + side * (5 + Math.floor(60 * h)), r, 1, 1, h < 0.06 ? "#4d5b73" : "#6c7d99");
}

// Columns at distance d from the front, inward for positive d.
function wallCol(side, fx, d, w, r, col) {
  const a = fx + side * d;
  const b = fx + side * (d + w - 1);
  R(Math.min(a, b), r, w, 2, col);
}

// The fading rows just outside a front of snow, nearest first.
const LIP = ["rgba(143,166,201,.5)", "rgba(179,197,224,.38)", "rgba(201,216,238,.24)", "rgba(223,232,246,.12)"];

function wallShade(side, fx, r) {
  wallCol(side, fx, 8, 1, r, "rgba(255,255,255,.55)");
  wallCol(side, fx, 3, 5, r, "rgba(255,255,255,.8)");
  wallCol(side, fx, 0, 3, r, "rgba(223,232,246,.7)");
  LIP.forEach((col, i) => wallCol(side, fx, -1 - i, 1, r, col));
}

function wallGrain(side, camX, camY, fronts) {
  const cols = [C.g1, C.g2, C.g3];
  grainCells(camX, camY, H, 77, 0.34, (h, gx, gy) => {
    const vr = gy - camY;
    const fx = fronts[clampN(Math.floor(vr / 2), 0, fronts.length - 1)];
    if (fx !== undefined && side * (gx - camX - fx) > 1) grainDot(h, gx - camX, vr, cols, 0.02, 0.1);
  });
}

function avFrontY(av, x, t) {
  const hh = hashLine(x);
  return av.y + 1.5 * Math.sin(0.11 * x + 4 * t) + 2.5 * Math.sin(0.047 * x - 2.3 * t) + 1.2 * (2 * hh - 1);
}

function drawAv(camX, camY) {
  const av = s.av;
  if (!av || !(av.y >= camY - 40)) return;
  const t = s.anim || 0;
  const body = mixc(C.snow, WALL_MIX, 0.42);
  const rows = [];
  for (let x = 0; x < W; x += 2) {
    const wx = camX + x;
    const yf = Math.round(avFrontY(av, wx, t)) - camY;
    rows[x >> 1] = yf;
    if (yf < 0) continue;
    R(x, 0, 2, Math.min(yf, H), body);
    avSpray(x, wx, yf, t);
    avLip(x, yf);
  }
  avGrain(camX, camY, rows);
}

function avSpray(x, wx, yf, t) {
  const h = hash(Math.floor(wx / 2), Math.floor(9 * t), 9);
  let r = -1;
  let col = "#ffffff";
  if (h > 0.7) r = yf - 12 - Math.floor(26 * h);
  else if (h < 0.18) {
    r = yf - 5 - Math.floor(60 * h);
    col = h < 0.06 ? "#4d5b73" : "#6c7d99";
  }
  if (r >= 0) R(x, r, 1, 1, col);
}

function avLip(x, yf) {
  R(x, yf - 9, 2, 1, "rgba(255,255,255,.55)");
  R(x, yf - 8, 2, 5, "rgba(255,255,255,.8)");
  R(x, yf - 3, 2, 3, "rgba(223,232,246,.7)");
  LIP.forEach((col, i) => R(x, yf + i, 2, 1, col));
}

function avGrain(camX, camY, rows) {
  const low = Math.min(H, Math.max(...rows));
  if (!(low > 0)) return;
  const cols = [C.g1, C.g2, C.g3];
  grainCells(camX, camY, low, 77, 0.34, (h, gx, gy) => {
    const vx = gx - camX;
    const yf = rows[clampN(vx >> 1, 0, rows.length - 1)];
    if (yf !== undefined && gy - camY < yf - 1) grainDot(h, vx, gy - camY, cols, 0.02, 0.1);
  });
}
