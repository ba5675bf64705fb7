// The hero: an ombel (or husky, fox or rabbit: the fur goes through the
// character palette) on skis or a snowboard, with what he wears, in every
// pose of a run. Drawn live with R every frame, in units.

const BODY = "#7a4e2d";
const BELLY = "#c9a37a";
const TAILC = "#6a4326";
const INK = "#111";
const LEGS = "#223";
const SKI0 = "#2f6fe0";
const COOL = ["#19d3da", "#2aa7f0", "#4a6df5", "#7b4ae0", "#b13fd1", "#ff4fa3", "#ff8a4f", "#ffd23c"];
const STANCE = Math.sin(0.05);
// Colours of the accessories that take the wearer's two colours.
const GEAR_COLS = {
  red: ["#d62828", "#9c1c1c"], blue: ["#2f6fe0", "#1b3f9c"], gold: ["#1a1a1a", "#e0b020"],
  belt: ["#111", "#3a3a42"], redbelt: ["#c8281f", "#f07a6a"], bluebelt: ["#2a5fd0", "#7fa8f0"],
  bgbelt: ["#111", "#f2c230"],
};
const SCARF_IDS = ["red", "blue", "gold"];
const BELT_IDS = ["belt", "redbelt", "bluebelt", "bgbelt"];

// Hats: rectangles relative to the head's top-left, in order.
const HAT_TABLE = {
  santa: [[0, 0, 6, 1, "#ffffff"], [0, -1, 6, 1, "#d62828"], [0, -2, 5, 1, "#d62828"], [1, -3, 5, 1, "#d62828"],
    [3, -4, 4, 1, "#d62828"], [6, -3, 2, 1, "#d62828"], [7, -2, 2, 2, "#ffffff"], [0, -1, 1, 1, "#9c1c1c"]],
  crown: [[0, 0, 6, 1, "#a8781c"], [0, -1, 6, 1, "#e8bf3c"], [0, -1, 1, 1, "#ffe27a"], [0, -2, 1, 1, "#e8bf3c"],
    [2, -2, 2, 1, "#e8bf3c"], [5, -2, 1, 1, "#e8bf3c"], [2, -3, 2, 1, "#e8bf3c"], [3, -1, 1, 1, "#d62828"]],
  jojo: [[1, -2, 5, 1, "#17171f"], [0, -1, 7, 1, "#17171f"], [0, -1, 1, 1, "#3a3b4a"], [1, -2, 1, 1, "#3a3b4a"],
    [3, -1, 2, 1, "#e0b73c"], [0, 0, 8, 1, "#050508"]],
};
const BEANIES = {
  beanieb: ["#2f6fe0", "#7fa6f0", "#1b3f9c"],
  beanier: ["#d62828", "#f07a7a", "#9c1c1c"],
  beanieg: ["#2e9d4a", "#7fd08e", "#1d6b30"],
};
const HATX_IDS = ["halo", "cowboy", "chef", "cone", "bucket", "tophat", "wizard"];

// Accessories at the head, relative to (bx - 6, y - 15).
const ACC = {
  phones: () => [[3, -1, 6, 1, "#222"], [2, 0, 1, 2, "#222"], [9, 0, 1, 2, "#222"], [1, 2, 2, 3, "#2d323c"],
    [9, 2, 2, 3, "#2d323c"], [2, 3, 1, 1, "#d62828"], [9, 3, 1, 1, "#d62828"]],
  moustache: () => [[3, 4, 6, 1, "#14100c"], [3, 5, 1, 1, "#14100c"], [8, 5, 1, 1, "#14100c"], [5, 5, 2, 1, "#14100c"]],
  monocle: () => [[6, 1, 3, 1, "#e0b020"], [6, 3, 3, 1, "#e0b020"], [6, 2, 1, 1, "#e0b020"], [8, 2, 1, 1, "#e0b020"],
    [7, 2, 1, 1, "#bfeaff"], [9, 3, 1, 1, "#e0b020"], [9, 4, 1, 1, "#e0b020"], [8, 5, 1, 1, "#e0b020"],
    [8, 6, 1, 1, "#e0b020"], [7, 7, 1, 1, "#e0b020"]],
  earmuffs: () => [[3, -1, 6, 1, "#444"], [2, 0, 1, 2, "#444"], [9, 0, 1, 2, "#444"], [1, 2, 2, 3, "#f0a0c0"],
    [9, 2, 2, 3, "#f0a0c0"], [1, 2, 1, 1, "#ffd0e4"], [9, 2, 1, 1, "#ffd0e4"]],
  dogtags: () => [[3, 4, 1, 1, "#888"], [8, 4, 1, 1, "#888"], [4, 5, 1, 1, "#888"], [7, 5, 1, 1, "#888"],
    [5, 6, 2, 1, "#888"], [5, 7, 2, 3, "#d4d7de"], [5, 7, 1, 3, "#fff"]],
  medal: () => [[4, 5, 1, 1, "#c8281f"], [7, 5, 1, 1, "#c8281f"], [5, 6, 2, 1, "#c8281f"], [5, 7, 2, 2, "#f2c230"],
    [5, 7, 1, 1, "#fff3a0"]],
  kippah: () => [[5, -1, 2, 1, "#1b3f9c"], [4, 0, 4, 1, "#1b3f9c"], [5, 0, 2, 1, "#6f9bf0"]],
  bell: () => [[3, 5, 6, 1, "#d62828"], [5, 6, 2, 2, "#f2c230"], [5, 6, 1, 1, "#fff6b0"], [5, 7, 2, 1, "#8a6a10"]],
  prop: (ms) => {
    const up = CAT === false ? 0 : -1;
    const p = Math.floor(ms / 70) % 2;
    const blades = p === 1 ? [[2, -2, 4, 1, "#f2c230"], [7, -2, 4, 1, "#d62828"]]
      : [[4, -2, 2, 1, "#f2c230"], [7, -2, 2, 1, "#d62828"]];
    return [[3, 0, 6, 2, "#2f6fe0"], [3, 0, 2, 2, "#d62828"], [7, 0, 2, 2, "#3c9a55"], [6, -2, 1, 2, "#888"], ...blades]
      .map(([x, y, w, h, c]) => [x, y + up, w, h, c]);
  },
  beer: () => [[1, 5, 2, 1, "#e8e8ee"], [1, 6, 2, 1, "#d9a21c"], [1, 7, 2, 1, "#c8281f"], [1, 8, 2, 1, "#d9a21c"],
    [1, 9, 2, 1, "#a87812"], [1, 6, 1, 1, "#f2d675"]],
  camera: (ms) => {
    const out = [[0, 6, 4, 3, "#2d323c"], [0, 5, 2, 1, "#c8c8d0"], [1, 7, 2, 1, "#9ad0f0"], [0, 8, 4, 1, "#1b1e24"]];
    if (ms - CAM_FLASH < 200) out.push([-3, 5, 3, 5, "#ffffff"], [-2, 4, 1, 1, "#fff6b0"], [-2, 10, 1, 1, "#fff6b0"]);
    return out;
  },
  wings: () => wingRects(),
  cape: (ms) => {
    const sw = Math.round(Math.sin(ms / 140));
    return [[1, 6, 2, 4, "#c8281f"], [9, 6, 2, 4, "#c8281f"], [sw, 10, 3, 3, "#8e1c14"], [9 - sw, 10, 3, 3, "#8e1c14"],
      [3, 5, 6, 1, "#c8281f"], [5, 5, 2, 1, "#f2c230"]];
  },
};

// Angel wings, mirror-symmetric about x = 5.5: [row, from, to, colour].
const WING_ROWS = [[3, -1, 2, "#e4eaf6"], [4, 0, 2, "#e4eaf6"], [4, -2, -1, "#aab8d8"], [5, 1, 2, "#e4eaf6"],
  [5, -1, 0, "#aab8d8"], [5, -2, -2, "#7585ad"], [6, 2, 2, "#e4eaf6"], [6, 0, 1, "#aab8d8"], [6, -1, -1, "#7585ad"],
  [7, 1, 2, "#aab8d8"], [7, 0, 0, "#7585ad"]];

function wingRects() {
  const out = [];
  for (const [r, a, b, c] of WING_ROWS) {
    out.push([a, r, b - a + 1, 1, c]);
    out.push([11 - b, r, b - a + 1, 1, c]);
  }
  return out;
}

// An accessory as drawn: id and two colours. The gear code gives the worn
// item's colours, [c0, c1], for the id worn in that slot.
function gearItem(v, id) {
  if (!v || v === "none") return null;
  if (Array.isArray(v)) return id && id !== "none" ? { id, c0: v[0], c1: v[1] } : null;
  if (typeof v === "string") return { id: v, c0: (GEAR_COLS[v] || [])[0], c1: (GEAR_COLS[v] || [])[1] };
  if (!v.id || v.id === "none") return null;
  const cols = Array.isArray(v.c) ? v.c : [];
  return { id: v.id, c0: v.c0 || cols[0], c1: v.c1 || cols[1] };
}

// What the swapped-in player wears, as drawn.
function heroGear() {
  const ski = skiCol();
  const scarf = gearItem(scarfCol(), SCARF);
  const head = gearItem(hxCol(), HATX);
  const hat = hatOn();
  return { ski: ski || SKI0, scarf, head, hat: hat || "none", beer: WP === "beer" };
}

function heroHeading() {
  if (SMOOTH && typeof s.head === "number") return s.head;
  return dAng(s.dir || 0);
}

const clampN = (v, a, b) => Math.max(a, Math.min(b, v));

function nowMs() {
  return performance.now();
}

// Tail sway: -1, 0 or 1.
function tailSway() {
  const v = s.v || 0;
  if (v <= 8) return 0;
  return clampN(Math.round(1.1 * Math.sin((s.anim || 0) * (2.5 + v / 90))), -1, 1);
}

function isBoard(ski) {
  return typeof ski === "string" && ski.startsWith("surf");
}

// Base and middle colours of a board; null base means striped lines.
function boardCols(ski) {
  if (ski === "surfcool") return ["#4a6df5", "#fff0a0"];
  if (ski === "surf") return [SKI0, "#9cc4ff"];
  const c = ski.slice(5);
  if (c === "stripe") return ["stripe", "stripe"];
  if (!/^#[0-9a-f]{6}$/i.test(c)) return [SKI0, "#9cc4ff"];
  return [c, rgbHex(hexRGB(c).map((v) => 0.45 * v + 0.55 * 255))];
}

function drawSkis(x, y, vx, vy, ski) {
  if (isBoard(ski)) {
    drawBoard(x, y, vx, vy, ski);
    return;
  }
  const col = ski === "stripe" || /^#[0-9a-f]{3,8}$/i.test(ski) || /^rgb/.test(ski) ? ski : SKI0;
  const far = Math.abs(vx) > STANCE ? 2 : 1;
  for (const off of [-2, far]) {
    const px = x + off * vy;
    const py = y - off * vx;
    L(px - 5 * vx, py - 5 * vy, px + 5 * vx, py + 5 * vy, col);
  }
}

function drawBoard(x, y, vx, vy, ski, squeeze = 1) {
  const [base, mid] = boardCols(ski);
  for (let off = -2; off <= 2; off++) {
    const hl = 7 - Math.abs(off);
    const o = off * squeeze;
    const px = x + o * vy;
    const py = y - o * vx;
    const col = off === 0 ? mid : base;
    if (ski !== "surfcool") {
      L(px - hl * vx, py - hl * vy, px + hl * vx, py + hl * vy, col);
      continue;
    }
    for (let i = -hl; i <= hl; i++) {
      const c = off === 0 ? (i % 2 === 0 ? "#ffffff" : "#fff0a0") : COOL[Math.min(7, Math.floor(((i + 7) * 8) / 15))];
      R(Math.round(px + i * vx), Math.round(py + i * vy), 1, 1, c);
    }
  }
}

function drawLegs(x, y, vx) {
  R(x - 2, y - 3, 1, 3, LEGS);
  R(x + 1, y - 3, 1, vx < -0.05 ? 4 : 3, LEGS);
}

// Paints rectangles [x, y, w, h, colour] at an origin, mirrored about
// column mx (between mx - 1 and mx) when mx is given.
function rects(list, ox, oy, mx) {
  for (const [x, y, w, h, c] of list) {
    const rx = mx === undefined ? ox + x : 2 * mx - 1 - (ox + x) - w + 1;
    R(rx, oy + y, w, h, c);
  }
}

function drawTail(bx, y, sw, flip) {
  const list = [[bx + 3, y - 6, 3, 2, TAILC], [bx + 5 + sw, y - 8, 2, 3, TAILC]];
  if (sw === 1) list.push([bx + 6, y - 6, 1, 1, TAILC]);
  if (sw === -1) list.push([bx + 4, y - 7, 1, 1, TAILC]);
  rects(list, 0, 0, flip ? bx : undefined);
}

function fireState(head) {
  if (!firing || WP !== "flame") return "";
  if (head && head.id === "kippah") return "blocked";
  return flameOk() ? "fire" : "";
}

function ombelBody(bx, y, fire) {
  R(bx - 3, y - 10, 6, 7, BODY);
  R(bx - 2, y - 9, 4, 5, BELLY);
  R(bx - 3, y - 14, 6, 5, BODY);
  R(bx - 3, y - 15, 2, 1, BODY);
  R(bx + 1, y - 15, 2, 1, BODY);
  R(bx - 2, y - 11, 4, 2, BELLY);
  R(bx - 1, y - 12, 2, 1, INK);
  const eye = fire === "fire" ? "#ff2a1a" : fire === "blocked" ? "#ffffff" : INK;
  R(bx - 2, y - 13, 1, 1, eye);
  R(bx + 1, y - 13, 1, 1, eye);
  if (fire === "fire") fireMouth(bx, y);
}

function fireMouth(bx, y) {
  R(bx - 1, y - 10, 2, 1, "#c83008");
  R(bx - 1, y - 9, 2, 1, "#f8b800");
}

function huskyFace(bx, y, fire) {
  R(bx - 3, y - 17, 2, 3, "#2d323c");
  R(bx + 1, y - 17, 2, 3, "#2d323c");
  R(bx - 2, y - 16, 1, 2, "#b8bec9");
  R(bx + 1, y - 16, 1, 2, "#b8bec9");
  R(bx - 2, y - 13, 4, 4, "#f2f2f4");
  R(bx - 1, y - 14, 2, 1, "#f2f2f4");
  R(bx - 1, y - 12, 2, 1, INK);
  const eye = fire === "fire" ? "#ff2a1a" : fire === "blocked" ? "#ffffff" : "#3a8fd8";
  R(bx - 2, y - 13, 1, 1, eye);
  R(bx + 1, y - 13, 1, 1, eye);
  if (fire === "fire") fireMouth(bx, y);
  else {
    R(bx - 1, y - 10, 2, 1, "#ffffff");
    R(bx, y - 9, 1, 1, "#e8667a");
  }
}

function foxBody(bx, y, sw, flip) {
  const mx = flip ? bx : undefined;
  rects([[bx + 3, y - 7, 3, 3, "#d9742a"], [bx + 5, y - 9 + (sw < 0 ? 1 : 0), 2, 3, "#d9742a"],
    [bx + 6 + Math.max(0, sw), y - 10, 2, 2, "#f4ead8"]], 0, 0, mx);
  furTrunk(bx, y, "#d9742a", "#f4ead8");
  R(bx - 4, y - 11, 1, 2, "#d9a977");
  R(bx + 3, y - 11, 1, 2, "#d9a977");
  R(bx - 3, y - 16, 2, 2, "#d9742a");
  R(bx + 1, y - 16, 2, 2, "#d9742a");
  R(bx - 3, y - 17, 1, 1, "#2a1d16");
  R(bx + 2, y - 17, 1, 1, "#2a1d16");
  furFace(bx, y, "#f4ead8", "#2a1d16", "#2a1d16");
}

function rabbitBody(bx, y, sw, flip) {
  const bob = sw === 0 ? 0 : 1;
  rects([[bx + 3, y - 7 + bob, 3, 3, "#ffffff"]], 0, 0, flip ? bx : undefined);
  furTrunk(bx, y, "#8a8f98", "#d9dde3");
  R(bx - 3, y - 20, 2, 6, "#8a8f98");
  R(bx + 1, y - 20, 2, 6, "#8a8f98");
  R(bx - 2, y - 19, 1, 4, "#e0a8b0");
  R(bx + 1, y - 19, 1, 4, "#e0a8b0");
  furFace(bx, y, "#d9dde3", "#e58a9a", INK);
}

// The fox's and the rabbit's shared shape: body, belly and head, and after
// each one's ears the muzzle, nose and eyes.
function furTrunk(bx, y, fur, light) {
  R(bx - 3, y - 10, 6, 7, fur);
  R(bx - 2, y - 9, 4, 5, light);
  R(bx - 3, y - 14, 6, 5, fur);
}

function furFace(bx, y, light, nose, eye) {
  R(bx - 2, y - 11, 4, 2, light);
  R(bx - 1, y - 12, 2, 1, nose);
  R(bx - 2, y - 13, 1, 1, eye);
  R(bx + 1, y - 13, 1, 1, eye);
}

// Scarf tail: five segments, c0 over c1, fluttering from the neck.
function scarfTail(bx, y, item, live, vx) {
  if (!live) {
    for (let i = 0; i < 5; i++) {
      const sy = y - 10 + Math.round(0.8 * Math.sin(3 - 1.2 * i) * (0.5 + 0.3 * i));
      R(bx + 2 + i, sy, 1, 1, item.c0);
      R(bx + 2 + i, sy + 1, 1, 1, item.c1);
    }
    return;
  }
  const side = scarfSide(vx);
  const dx = side;
  const dy = -0.9 * (1 - Math.abs(side));
  const n = Math.hypot(dx, dy) || 1;
  const ux = dx / n;
  const uy = dy / n;
  const v = Math.min(1, (s.v || 0) / 30);
  const t = s.anim || 0;
  for (let i = 0; i < 5; i++) {
    const d = Math.sin(t * (5 + 3 * v) - 1.1 * i) * (0.5 + 0.6 * v) * (0.3 + 0.22 * i);
    const px = Math.round(bx + 2 * side + ux * (i + 1) - uy * d);
    const py = Math.round(y - 10 + uy * (i + 1) + ux * d);
    R(px, py, 1, 1, item.c0);
    R(px, py + 1, 1, 1, item.c1);
  }
}

// The tail's side lives in the run record and moves with the run's clock.
function scarfSide(vx) {
  const t = s.anim || 0;
  const want = vx > 0.05 ? -1 : vx < -0.05 ? 1 : 0;
  const last = typeof s.scfT === "number" ? s.scfT : t;
  let side = typeof s.scf === "number" ? s.scf : want;
  const step = Math.max(0, t - last) * 4;
  side += clampN(want - side, -step, step);
  s.scf = side;
  s.scfT = t;
  return side;
}

// One accessory, hat or mask at the standing figure's head.
function accHead(id, bx, y, ms) {
  const f = ACC[id];
  if (f) rects(f(ms), bx - 6, y - 15);
}

// The can at the side; once raised halfway while drinking, sideways at the mouth.
const BEER_DRINK = [[0, 4, 1, 2, "#a87812"], [1, 4, 3, 2, "#d9a21c"], [2, 4, 1, 2, "#c8281f"], [4, 4, 1, 2, "#e8e8ee"],
  [1, 4, 1, 1, "#f2d675"]];

function beerCan(bx, y, ms) {
  if (beerUp >= 0.5) rects(BEER_DRINK, bx - 6, y - 15);
  else accHead("beer", bx, y, ms);
}

function gearPiece(item, bx, y, ms) {
  const id = item.id;
  if (ACC[id]) {
    accHead(id, bx, y, ms);
    return;
  }
  if (id === "skimask") {
    R(bx - 3, y - 11, 6, 2, "#2d323c");
    R(bx - 3, y - 10, 6, 1, "#3b414d");
    R(bx - 3, y - 13, 6, 2, "#222");
    R(bx - 2, y - 13, 2, 2, "#ff9a2a");
    R(bx, y - 13, 2, 2, "#ff9a2a");
    R(bx - 2, y - 13, 1, 1, "#ffd08a");
    R(bx + 1, y - 13, 1, 1, "#ffd08a");
  } else if (id === "snorkel") {
    R(bx - 3, y - 14, 6, 3, "#1d6fb8");
    R(bx - 2, y - 13, 4, 1, "#bfeaff");
    R(bx - 2, y - 13, 1, 1, INK);
    R(bx + 1, y - 13, 1, 1, INK);
    R(bx + 3, y - 19, 1, 9, "#f2a81d");
    R(bx + 3, y - 20, 1, 1, "#d62828");
    R(bx + 2, y - 10, 1, 1, "#f2a81d");
  } else if (BELT_IDS.includes(id)) {
    R(bx - 3, y - 6, 6, 1, item.c0);
    R(bx - 1, y - 6, 2, 1, item.c1);
  } else if (SCARF_IDS.includes(id) || (item.c0 && item.c1)) {
    R(bx - 3, y - 10, 6, 1, item.c0);
    R(bx - 3, y - 9, 6, 1, item.c1);
  }
}

function hatAt(hat, ax, ay, aw, ms) {
  if (!hat || hat === "none") return;
  if (HATX_IDS.includes(hat)) {
    hatX(hat, ax, ay, aw, ms);
    return;
  }
  const b = BEANIES[hat];
  if (b) {
    rects([[0, 0, 6, 1, b[2]], [0, -1, 6, 1, b[0]], [1, -2, 4, 1, b[0]], [2, -3, 2, 1, b[0]], [1, -2, 1, 1, b[1]]], ax, ay);
    return;
  }
  if (hat === "cyborg") {
    cyborgHat(ax, ay, ms);
    return;
  }
  rects(HAT_TABLE[hat] || HAT_TABLE.santa, ax, ay);
}

function cyborgHat(ax, ay, ms) {
  const lit = ms % 900 < 600;
  rects([[3, -1, 3, 1, "#4f5864"], [3, 0, 3, 5, "#9aa5b3"], [3, 0, 3, 1, "#e6edf5"], [5, 1, 1, 3, "#4f5864"],
    [3, 4, 3, 1, "#4f5864"], [4, 1, 2, 2, "#14181d"], [4, 2, 2, 1, lit ? "#ff2a1a" : "#4a0c08"], [2, 2, 1, 1, "#4f5864"]],
  ax, ay);
  if (lit) R(ax + 4, ay + 2, 1, 1, "#ffb0a0");
}

function hatX(hat, ax, ay, aw, ms) {
  const list = {
    halo: () => {
      const r = Math.sin(ms / 380) > 0.4 ? -4 : -3;
      return [[1, r, aw - 2, 1, "#fff3a0"], [0, r + 1, 1, 1, "#e8bf3c"], [aw - 1, r + 1, 1, 1, "#e8bf3c"],
        [1, r + 2, aw - 2, 1, "#e8bf3c"]];
    },
    cowboy: () => [[-2, 0, aw + 4, 1, "#8a5a2b"], [-2, -1, 1, 1, "#8a5a2b"], [aw + 1, -1, 1, 1, "#8a5a2b"],
      [1, -1, aw - 2, 1, "#5a3a1a"], [1, -3, aw - 2, 2, "#a9722f"], [1, -3, 1, 1, "#c08a45"], [1, -4, 1, 1, "#a9722f"],
      [aw - 2, -4, 1, 1, "#a9722f"]],
    chef: () => [[0, 0, aw, 1, "#a7aebb"], [0, -4, aw, 4, "#dfe3ea"], [1, -4, 1, 4, "#c3c9d4"], [3, -4, 1, 4, "#c3c9d4"],
      [-1, -6, aw + 2, 2, "#dfe3ea"], [0, -7, aw, 1, "#dfe3ea"]],
    cone: () => [[-1, 0, aw + 2, 1, "#c9501a"], [1, -1, aw - 2, 1, "#f26b21"], [1, -2, aw - 2, 1, "#ffffff"],
      [2, -4, aw - 4, 2, "#f26b21"], [2, -1, 1, 1, "#ff9a52"]],
    bucket: () => [[-1, 0, aw + 2, 1, "#aab3bd"], [0, -1, aw, 1, "#7d8791"], [0, -2, aw, 1, "#5f6872"],
      [0, -3, aw, 1, "#7d8791"], [1, -1, 1, 3, "#b9c2cc"], [1, -4, aw - 2, 1, "#4a525b"]],
    tophat: () => [[-1, 0, aw + 2, 1, "#15151a"], [1, -4, aw - 2, 4, "#26262e"], [1, -4, 1, 4, "#4a4a56"],
      [1, -1, aw - 2, 1, "#c62828"], [1, -5, aw - 2, 1, "#3a3a44"]],
    wizard: () => [[-1, 0, aw + 2, 1, "#2b3a9e"], [0, -1, aw, 1, "#3b4fc4"], [1, -2, aw - 2, 1, "#3b4fc4"],
      [2, -3, aw - 4, 1, "#3b4fc4"], [2, -4, 1, 1, "#3b4fc4"], [3, -5, 1, 1, "#2b3a9e"], [1, -1, aw - 2, 1, "#e8c13c"],
      [2, -2, 1, 1, "#f4e07a"]],
  };
  rects((list[hat] || list.wizard)(), ax, ay);
}

// The hero standing at his feet (x, y), heading (vx, vy).
function ombelStand(x, y, vx, vy, scarf, ski, live, hat) {
  const bx = Math.round(x + 1.5 * vx);
  const g = heroGear();
  const item = gearItem(scarf, SCARF);
  const ms = nowMs();
  const fire = fireState(g.head);
  const flip = vx > 0.05;
  const sw = live ? tailSway() : 0;
  drawSkis(x, y, vx, vy, ski || SKI0);
  drawLegs(x, y, vx);
  if (item && SCARF_IDS.includes(item.id)) scarfTail(bx, y, item, live, vx);
  if (CAT === 2) foxBody(bx, y, sw, flip);
  else if (CAT === 3) rabbitBody(bx, y, sw, flip);
  else {
    drawTail(bx, y, sw, flip);
    ombelBody(bx, y, fire);
    if (CAT === true) huskyFace(bx, y, fire);
  }
  for (const piece of [item, g.head]) if (piece) gearPiece(piece, bx, y, ms);
  if (g.beer) beerCan(bx, y, ms);
  hatAt(hat, bx - 3, y - 15, 6, ms);
}

// Standing still, facing down, in the player's gear.
function heroStill(x, y) {
  const g = heroGear();
  ombelStand(x, y, 0, 1, g.scarf, g.ski, 1, g.hat);
}

function heroUpright(x, y) {
  const a = heroHeading();
  const g = heroGear();
  ombelStand(x, y, Math.sin(a), Math.cos(a), g.scarf, g.ski, 1, g.hat);
  if (sawOk()) drawSaw(x - 4, y - 6, sawLive(), 0);
}

function trickP(tr) {
  return clampN(typeof tr.p === "number" ? tr.p : 0, 0, 1);
}

// The trick as drawn: a Kickflip is drawn as the trick it stands for.
function trickKind(tr) {
  return tr.kind || tr.name;
}

// The current player's hero in the pose of his run state.
function skier(x, y) {
  const cr = s.cr;
  if ((s.mode === "crashing" || s.mode === "over") && cr && typeof cr === "object") {
    crashPose(x, y, cr);
    return;
  }
  const z = Math.round(s.z || 0);
  if (z > 0) R(x - 3, y, 7, 1, C.trail);
  const fy = y - Math.max(0, z);
  if (s.trick && typeof s.trick === "object" && trickKind(s.trick)) trickPose(x, fy, s.trick);
  else if (s.eatT > 0.35) eatingPose(x, fy);
  else heroUpright(x, fy);
}

// Turn and squeeze of a trick about the point 7 units above the feet.
const TRICK_TURN = {
  Backflip: [-2, 0], "Front Flip": [2, 0], Cannonball: [4, 0], "Double Backflip": [-4, 0],
  "Double Front Flip": [4, 0], "Triple Backflip": [-6, 0], "360 Spin": [0, 2], "720 Spin": [0, 4], Corkscrew: [2, 4],
};

function trickPose(x, y, tr) {
  const p = trickP(tr);
  const g = heroGear();
  const name = trickKind(tr);
  if (name === "Superman") {
    supermanPose(x, y, g);
    return;
  }
  if (name === "Criss Cross Applesauce" || name === "Kickflip") {
    crissCross(x, y, p, g);
    return;
  }
  const tt = TRICK_TURN[name] || [0, 0];
  const rot = tt[0] * Math.PI * p;
  let sq = 1;
  if (tt[1]) {
    const c = Math.cos(tt[1] * Math.PI * p);
    const min = name === "Corkscrew" ? 0.3 : 0.15;
    sq = (c < 0 ? -1 : 1) * Math.max(min, Math.abs(c));
  }
  turned(x, y - 7, rot, sq, () => {
    if (name === "Cannonball") ballPose(0, 0, g, true);
    else ombelStand(0, 7, 0, 1, g.scarf, g.ski, 1, g.hat);
  });
}

// Draws fn about (cx, cy) turned by rot and squeezed across by sq.
function turned(cx, cy, rot, sq, fn) {
  cur.save();
  try {
    cur.translate(cx, cy);
    cur.rotate(rot);
    cur.scale(sq, 1);
    fn();
  } finally {
    cur.restore();
  }
}

// The hero curled up, centred on (cx, cy); with skis (or a board) upright beside.
function ballPose(cx, cy, g, skis) {
  if (skis) {
    if (isBoard(g.ski)) L(cx - 7, cy - 7, cx - 7, cy + 7, boardCols(g.ski)[0]);
    else {
      L(cx - 7, cy - 5, cx - 7, cy + 5, g.ski);
      L(cx + 6, cy - 5, cx + 6, cy + 5, g.ski);
    }
  }
  R(cx - 1, cy + 2, 3, 2, TAILC);
  R(cx - 5, cy - 3, 10, 7, BODY);
  R(cx - 3, cy - 5, 6, 11, BODY);
  R(cx - 4, cy - 4, 8, 9, BODY);
  R(cx - 2, cy - 2, 4, 2, BELLY);
  R(cx - 1, cy - 3, 2, 1, INK);
  R(cx - 2, cy - 4, 1, 1, INK);
  R(cx + 1, cy - 4, 1, 1, INK);
  accPose("ball", cx, cy, g);
}

function supermanPose(x, y, g) {
  const cy = y - 7;
  if (isBoard(g.ski)) L(x - 16, cy + 3, x - 7, cy + 3, boardCols(g.ski)[0]);
  else {
    L(x - 16, cy + 2, x - 7, cy + 2, g.ski);
    L(x - 16, cy + 5, x - 7, cy + 5, g.ski);
  }
  R(x - 10, cy, 4, 2, TAILC);
  R(x - 6, cy - 2, 10, 5, BODY);
  R(x - 4, cy - 1, 7, 3, BELLY);
  R(x + 3, cy - 4, 5, 5, BODY);
  R(x + 6, cy - 2, 3, 2, BELLY);
  R(x + 8, cy - 2, 1, 1, INK);
  R(x + 5, cy - 3, 1, 1, INK);
  accPose("super", x, cy, g);
}

function crissCross(x, y, p, g) {
  const k = Math.sin(Math.PI * p);
  if (isBoard(g.ski)) {
    drawBoard(x, y, 0, 1, g.ski, Math.max(0.15, Math.abs(Math.cos(2 * Math.PI * p))));
  } else {
    L(x - 2 + 5 * k, y - 5, x - 2 - k, y + 5, g.ski);
    L(x + 2 - 5 * k, y - 5, x + 2 + k, y + 5, g.ski);
  }
  ombelStand(x, y, 0, 1, g.scarf, "rgba(0,0,0,0)", 1, g.hat);
}

// Gear and hat at the head (or neck) of the lying, ball and Superman poses.
function accPose(pose, x, y, g) {
  const head = pose === "lying" ? [x + 3, y - 7, 5] : pose === "ball" ? [x - 3, y - 6, 6] : [x + 6, y - 5, 6];
  const item = g.scarf;
  if (item && item.c0) {
    R(head[0], head[1] + 4, head[2], 1, item.c0);
    if (item.c1) R(head[0], head[1] + 5, head[2], 1, item.c1);
  }
  if (g.head) R(head[0], head[1], head[2], 1, g.head.c0 || "#222");
  smallHat(g.hat, head[0], head[1], head[2]);
}

function smallHat(hat, ax, ay, aw) {
  if (!hat || hat === "none") return;
  const ms = nowMs();
  if (HATX_IDS.includes(hat)) {
    hatX(hat, ax, ay, aw, ms);
    return;
  }
  const b = BEANIES[hat];
  if (b) {
    R(ax, ay, aw, 1, b[2]);
    R(ax + 1, ay - 1, aw - 2, 1, b[0]);
    return;
  }
  if (hat === "crown") {
    R(ax, ay, aw, 1, "#e8bf3c");
    R(ax, ay - 1, 1, 1, "#e8bf3c");
    R(ax + aw - 1, ay - 1, 1, 1, "#e8bf3c");
    R(ax + 2, ay, 1, 1, "#d62828");
    return;
  }
  if (hat === "cyborg" || hat === "jojo") {
    hatAt(hat, ax, ay, aw, ms);
    return;
  }
  R(ax, ay, aw, 1, "#ffffff");
  R(ax + 1, ay - 1, aw - 2, 1, "#d62828");
  R(ax + aw - 1, ay - 2, 2, 2, "#ffffff");
}

function crashPose(x, y, cr) {
  const t = cr.t || 0;
  const young = t < (cr.wet ? 0.35 : 0.85);
  const g = heroGear();
  if (young) {
    const h = Math.max(0, cr.h || 0);
    if (h > 0) R(x - 4, y, 9, 1, C.trail);
    turned(x, y - Math.round(h) - 6, cr.rot || 0, 1, () => ballPose(0, 0, g, false));
    return;
  }
  if (cr.wet) {
    seaSink(x, y, t, g);
    return;
  }
  drawLying(x, y, g.scarf, g.hat, true);
}

function drawLying(x, y, scarf, hat, stars) {
  const g = heroGear();
  g.scarf = gearItem(scarf, SCARF);
  g.hat = hat;
  L(x - 9, y - 1, x - 6, y - 2, TAILC);
  R(x - 5, y - 5, 9, 5, BODY);
  R(x - 3, y - 3, 5, 2, BELLY);
  R(x + 3, y - 7, 5, 4, BODY);
  R(x + 6, y - 5, 2, 1, BELLY);
  R(x + 7, y - 6, 1, 1, INK);
  R(x + 5, y - 6, 1, 1, INK);
  lyingEars(x, y);
  accPose("lying", x, y, g);
  if (stars) dizzyStars(x + 5, y - 10);
}

function lyingEars(x, y) {
  if (CAT === 3) {
    R(x + 3, y - 11, 2, 4, "#8a8f98");
    R(x + 6, y - 11, 2, 4, "#8a8f98");
  } else if (CAT === 2 || CAT === true) {
    R(x + 3, y - 9, 2, 2, CAT === 2 ? "#d9742a" : "#2d323c");
    R(x + 6, y - 9, 2, 2, CAT === 2 ? "#d9742a" : "#2d323c");
  } else {
    R(x + 3, y - 8, 2, 1, BODY);
    R(x + 6, y - 8, 2, 1, BODY);
  }
}

function dizzyStars(cx, cy) {
  const t = s.anim || 0;
  for (let i = 0; i < 3; i++) {
    const a = 7 * t + 2.09 * i;
    R(Math.round(cx + 7 * Math.cos(a)) - 1, Math.round(cy + 2 * Math.sin(a)) - 1, 2, 2, "#ffd23c");
  }
}

// Sinking in the sea: the lying figure clipped at the water line, ripples, bubbles.
function seaSink(x, y, t, g) {
  const p = Math.min(1, (t - 0.35) / 0.7);
  const sink = Math.round(11 * p);
  cur.save();
  try {
    cur.beginPath();
    cur.rect(x - 20, y - 40, 40, 41);
    cur.clip();
    drawLying(x, y + sink, g.scarf, g.hat, false);
  } finally {
    cur.restore();
  }
  for (let k = 0; k < 3; k++) {
    const r = (16 * t + 6 * k) % 18;
    if (r < 1.5) continue;
    const col = r > 9 ? "#a6e4f6" : "#eafcff";
    for (let d = 0; d < 18; d++) {
      const a = (d / 18) * 2 * Math.PI;
      R(Math.round(x + 1.5 * r * Math.cos(a)), Math.round(y + 0.45 * r * Math.sin(a)), 1, 1, col);
    }
  }
  for (let b = 0; b < 4; b++) {
    const u = (t * 0.8 + b * 0.25) % 1;
    R(x - 3 + 2 * b, Math.round(y - 2 - 10 * u), 1, 1, "#eafcff");
  }
}

// Eating at the picnic table: a sandwich (a cake slice on the birthday)
// raised to the mouth once every 1.6 s; five bites, a second one at 15 s.
function eatingPose(x, y) {
  heroStill(x, y);
  const e = s.eaten || 0;
  const t = e < 8 ? e : e >= 15 && e < 23 ? e - 15 : -1;
  if (t < 0) return;
  const bites = Math.floor(t / 1.6);
  const w = Math.round(7 * (1 - bites / 5));
  if (w <= 0) return;
  const ph = t % 1.6;
  const up = ph < 0.4 ? ph / 0.4 : ph < 1.2 ? 1 : 1 - (ph - 1.2) / 0.4;
  const sy = Math.round(y - 6 - 4 * up);
  const sx = x - 3;
  if (isBirthday()) {
    R(sx, sy, w, 1, "#fff4e0");
    R(sx, sy + 1, w, 1, "#6a3a1c");
    R(sx, sy + 2, w, 1, "#d89a4a");
    return;
  }
  const rows = ["#f0c878", "#5aa84a", "#d9533a", "#e0b66a"];
  rows.forEach((c, i) => R(sx, sy + i, w, 1, c));
  R(sx + w - 1, sy, 1, 4, "#a47a3a");
}

function drawSaw(x, y, running, side) {
  const t = s.anim || 0;
  const shake = running && Math.floor(t * 40) % 2 === 1 ? 1 : 0;
  const mir = side > 0;
  const X = (dx, w) => (mir ? x - dx - w + 1 : x + dx);
  const r = (dx, dy, w, h, c) => R(X(dx, w), y + dy + shake, w, h, c);
  r(0, 0, 5, 4, "#1b1b20");
  r(1, 0, 3, 2, "#e2581a");
  r(1, 0, 1, 1, "#ff8c3c");
  r(2, -2, 2, 2, "#1b1b20");
  r(-6, 1, 6, 2, "#aeb7c1");
  r(-6, 2, 6, 1, "#7d8590");
  const step = Math.floor(t * 32) % 2;
  for (let i = step; i < 6; i += 2) r(-6 + i, 3, 1, 1, "#2a2a2e");
  if (running) {
    r(-8, 1 - (step ? 1 : 0), 1, 1, "#e0c08e");
    r(-9, 2 + (step ? 1 : 0), 1, 1, "#e0c08e");
  }
}

// Where fire breath starts, from the player's position.
function mouthOff(sn) {
  const tr = s.trick;
  const name = tr && typeof tr === "object" ? trickKind(tr) : "";
  if (!name) {
    return [Math.round(1.5 * sn) + Math.round(2 * sn) - 1, -7 - 3 * Math.abs(sn) - (sn === 0 ? 2 : 0)];
  }
  let px = Math.round(1.5 * sn);
  let py = -2;
  if (name === "Cannonball") [px, py] = [0, 2];
  if (name === "Superman") [px, py] = [11, 0.5];
  const tt = TRICK_TURN[name] || [0, 0];
  const p = trickP(tr);
  const rot = tt[0] * Math.PI * p;
  const sq = tt[1] ? Math.cos(tt[1] * Math.PI * p) : 1;
  const qx = px * sq;
  return [qx * Math.cos(rot) - py * Math.sin(rot) - 1, qx * Math.sin(rot) + py * Math.cos(rot) - 8];
}

// The gear panel's preview: the hero on a strip of snow, tail still.
function ombelPrev(canvas, scarf, ski, hat) {
  if (!canvas || !canvas.getContext) return;
  const g = canvas.getContext("2d");
  const keep = cur;
  const cat = CAT;
  cur = g;
  CAT = canvas.id === "scv" ? catOf(CHAR) : false;
  try {
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.imageSmoothingEnabled = false;
    R(0, 0, canvas.width, canvas.height, "#f4f8ff");
    R(0, canvas.height - 5, canvas.width, 5, "#dbe6f6");
    ombelStand(Math.floor(canvas.width / 2), canvas.height - 9, 0, 1, scarf, ski, 0, hat);
  } finally {
    cur = keep;
    CAT = cat;
  }
}
