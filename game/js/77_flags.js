// The national flags: one painter per flag giving the colour of pixel
// (x, y) of a w by h flag, at any size: the waving cloth on the pole by
// the cabin, and the icons of the flag list.

const FRED = "#d8312b";
const FWHITE = "#f4f4f4";
const FBLUE = "#2f56c4";

function hStripes(cols) {
  return (x, y, w, h) => cols[Math.min(cols.length - 1, Math.floor((y * cols.length) / h))];
}

function vStripes(cols) {
  return (x, y, w, h) => cols[Math.min(cols.length - 1, Math.floor((x * cols.length) / w))];
}

function inArm(p, c, t) {
  const a = c - Math.floor(t / 2);
  return p >= a && p < a + t;
}

// Cross off centre toward the hoist; an inner cross of thickness 2 when
// a third colour is given.
function nordic(bg, outer, inner) {
  return (x, y, w, h) => {
    const cx = Math.round(0.36 * w);
    const cy = Math.floor(h / 2);
    if (inner && (inArm(x, cx, 2) || inArm(y, cy, 2))) return inner;
    const t = inner ? 5 : 3;
    return inArm(x, cx, t) || inArm(y, cy, t) ? outer : bg;
  };
}

// A star of n points (first pointing up), inner corners at k times the
// radius, tested even-odd.
function inStar(px, py, cx, cy, r, n = 5, k = 0.4) {
  let inside = false;
  const m = 2 * n;
  let prev = null;
  for (let i = 0; i <= m; i++) {
    const a = -Math.PI / 2 + (Math.PI * (i % m)) / n;
    const rr = i % 2 ? r * k : r;
    const p = [cx + rr * Math.cos(a), cy + rr * Math.sin(a)];
    if (prev && (prev[1] > py) !== (p[1] > py)) {
      const x = prev[0] + ((py - prev[1]) * (p[0] - prev[0])) / (p[1] - prev[1]);
      if (px < x) inside = !inside;
    }
    prev = p;
  }
  return inside;
}

function inDisc(px, py, cx, cy, r) {
  return (px - cx) * (px - cx) + (py - cy) * (py - cy) < r * r;
}

function segDist(px, py, a, b) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const t = Math.max(0, Math.min(1, ((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - a[0] - t * dx, py - a[1] - t * dy);
}

function israelFlag(x, y, w, h) {
  const px = x + 0.5;
  const py = y + 0.5;
  const b0 = Math.max(1, Math.round(0.12 * h));
  const b1 = Math.round(0.25 * h);
  if ((py > b0 && py < b1) || (py > h - b1 && py < h - b0)) return "#1f4fb0";
  const r = 0.25 * h;
  const lim = Math.max(0.55, 0.045 * h);
  for (const angles of [[-90, 30, 150], [90, 210, 330]]) {
    const c = angles.map((d) => [w / 2 + r * Math.cos((d * Math.PI) / 180), h / 2 + r * Math.sin((d * Math.PI) / 180)]);
    for (let i = 0; i < 3; i++) if (segDist(px, py, c[i], c[(i + 1) % 3]) < lim) return "#1f4fb0";
  }
  return FWHITE;
}

function chinaFlag(x, y, w, h) {
  const px = x + 0.5;
  const py = y + 0.5;
  if (inStar(px, py, 0.2 * w, 0.3 * h, 0.24 * h)) return "#f8d020";
  const r = Math.max(1.2, 0.09 * h);
  for (const [sx, sy] of [[0.38, 0.12], [0.45, 0.26], [0.45, 0.42], [0.38, 0.56]]) {
    if (inStar(px, py, sx * w, sy * h, r)) return "#f8d020";
  }
  return FRED;
}

function usaFlag(x, y, w, h) {
  if (x < 0.42 * w && y < 0.54 * h) return x % 3 === 1 && y % 3 === 1 ? FWHITE : "#2a3f8f";
  return Math.floor((13 * y) / h) % 2 === 0 ? FRED : FWHITE;
}

function canadaFlag(x, y, w, h) {
  if (x < w / 4 || x >= (3 * w) / 4) return FRED;
  return Math.abs(x - w / 2 + 0.5) / 4 + Math.abs(y - h / 2 + 0.5) / 5 < 1 ? FRED : FWHITE;
}

function ukFlag(x, y, w, h) {
  const ax = Math.abs(x / w - 0.5 + 0.02);
  const ay = Math.abs(y / h - 0.5 + 0.03);
  const d = Math.abs(ax - ay);
  if (ax < 0.06 || ay < 0.1) return FRED;
  if (ax < 0.13 || ay < 0.2) return FWHITE;
  if (d < 0.05) return FRED;
  if (d < 0.12) return FWHITE;
  return "#27407e";
}

function switzerlandFlag(x, y, w, h) {
  const dx = Math.abs(x + 0.5 - w / 2);
  const dy = Math.abs(y + 0.5 - h / 2);
  return (dx < 2 && dy < 5) || (dx < 5 && dy < 2) ? FWHITE : FRED;
}

function japanFlag(x, y, w, h) {
  return inDisc(x + 0.5, y + 0.5, w / 2, h / 2, 0.3 * h) ? FRED : FWHITE;
}

function brazilFlag(x, y, w, h) {
  const dx = Math.abs(x + 0.5 - w / 2);
  const dy = Math.abs(y + 0.5 - h / 2);
  if (dx * dx + dy * dy < 0.22 * h * 0.22 * h) return "#27407e";
  if (dx / (0.4 * w) + dy / (0.42 * h) < 1) return "#f8d020";
  return "#1f9a4a";
}

function mexicoFlag(x, y, w, h) {
  if (inDisc(x, y, w / 2, h / 2, 2.2)) return "#7a4a1c";
  return vStripes(["#1f9a4a", FWHITE, FRED])(x, y, w, h);
}

// Bars of a trigram centred on (tx, ty), across the line to the flag's centre.
function trigram(x, y, w, h, tx, ty, bars) {
  const d = Math.hypot(w / 2 - tx, h / 2 - ty);
  const ux = (w / 2 - tx) / d;
  const uy = (h / 2 - ty) / d;
  const along = (x - tx) * ux + (y - ty) * uy;
  const across = -(x - tx) * uy + (y - ty) * ux;
  const pitch = 0.14 * h;
  const len = 0.3 * h;
  if (Math.abs(across) >= len / 2) return false;
  for (let b = 0; b < 3; b++) {
    if (Math.abs(along - (b - 1) * pitch) >= (0.26 * pitch) / 2) continue;
    if (bars[b] === "broken" && Math.abs(across) < 0.07 * len) return false;
    return true;
  }
  return false;
}

const KOREA_TRIGRAMS = [
  [0.17, 0.2, ["whole", "whole", "whole"]],
  [0.83, 0.2, ["broken", "whole", "broken"]],
  [0.17, 0.8, ["whole", "broken", "whole"]],
  [0.83, 0.8, ["broken", "broken", "broken"]],
];

function southKoreaFlag(x, y, w, h) {
  const R0 = 0.24 * h;
  const dx = x - w / 2;
  const dy = y - h / 2;
  if (dx * dx + dy * dy < R0 * R0) {
    const a = -0.55;
    const u = dx * Math.cos(a) + dy * Math.sin(a);
    const v = -dx * Math.sin(a) + dy * Math.cos(a);
    if (inDisc(u, v, -R0 / 2, 0, R0 / 2)) return "#cd2e3a";
    if (inDisc(u, v, R0 / 2, 0, R0 / 2)) return "#0047a0";
    return v < 0 ? "#cd2e3a" : "#0047a0";
  }
  for (const [tx, ty, bars] of KOREA_TRIGRAMS) if (trigram(x, y, w, h, tx * w, ty * h, bars)) return "#1c1c1c";
  return "#ffffff";
}

// The Union flag in the top-left quarter, sampled at double coordinates.
function unionQuarter(x, y, w, h) {
  return x < w / 2 && y < h / 2 ? ukFlag(2 * x, 2 * y, w, h) : null;
}

function australiaFlag(x, y, w, h) {
  const q = unionQuarter(x, y, w, h);
  if (q) return q;
  if (inStar(x, y, 0.25 * w, 0.76 * h, 0.19 * h, 7, 0.45)) return "#ffffff";
  for (const [sx, sy] of [[0.75, 0.2], [0.62, 0.45], [0.87, 0.4], [0.75, 0.8]]) {
    if (inStar(x, y, sx * w, sy * h, 0.08 * h, 5, 0.45)) return "#ffffff";
  }
  if (inStar(x, y, 0.8 * w, 0.55 * h, 0.045 * h, 5, 0.45)) return "#ffffff";
  return "#1f2a6e";
}

function newZealandFlag(x, y, w, h) {
  const q = unionQuarter(x, y, w, h);
  if (q) return q;
  const stars = [[0.75, 0.18, 0.09], [0.62, 0.47, 0.09], [0.88, 0.43, 0.09], [0.75, 0.82, 0.1]];
  for (const [sx, sy, r] of stars) {
    if (inStar(x, y, sx * w, sy * h, r * h, 5, 0.45)) return FRED;
    if (inStar(x, y, sx * w, sy * h, (r + 0.07) * h, 5, 0.45)) return "#ffffff";
  }
  return "#1f2a6e";
}

function portugalFlag(x, y, w, h) {
  if (inDisc(x, y, 0.4 * w, h / 2, 0.17 * h)) return "#f8d020";
  return x < 0.4 * w ? "#1f7a3a" : FRED;
}

function greeceFlag(x, y, w, h) {
  const px = x + 0.5;
  const py = y + 0.5;
  if (px < 0.37 * w && py < (5 * h) / 9) {
    return Math.abs(px - 0.185 * w) < 1 || Math.abs(py - (5 * h) / 18) < 1 ? FWHITE : "#1f4fb0";
  }
  return Math.floor((9 * y) / h) % 2 === 0 ? "#1f4fb0" : FWHITE;
}

function turkeyFlag(x, y, w, h) {
  if (inDisc(x, y, 0.4 * w, h / 2, 0.3 * h) && !inDisc(x, y, 0.46 * w, h / 2, 0.24 * h)) return FWHITE;
  if (inStar(x, y, 0.62 * w, h / 2, 0.13 * h)) return FWHITE;
  return FRED;
}

function scotlandFlag(x, y, w, h) {
  const n = Math.hypot(w, h);
  const d1 = Math.abs(h * x - w * y) / n;
  const d2 = Math.abs(h * x + w * y - w * h) / n;
  return d1 < 1.3 || d2 < 1.3 ? FWHITE : "#0b5cad";
}

function argentinaFlag(x, y, w, h) {
  if (inDisc(x, y, w / 2, h / 2, 0.12 * h)) return "#f2b01c";
  return hStripes(["#74acdf", FWHITE, "#74acdf"])(x, y, w, h);
}

function colombiaFlag(x, y, w, h) {
  if (y < h / 2) return "#f8d020";
  return y < 0.75 * h ? "#1f3f9a" : FRED;
}

function czechiaFlag(x, y, w, h) {
  const px = x + 0.5;
  const py = y + 0.5;
  if (px < 0.45 * w * (1 - Math.abs(py - h / 2) / (h / 2))) return "#27407e";
  return py < h / 2 ? FWHITE : FRED;
}

function vaticanFlag(x, y, w, h) {
  if (x < w / 2) return "#f8c81c";
  const dx = x - 0.75 * w;
  const dy = y - h / 2;
  if (Math.abs(dx) < 0.17 * h && dy > -0.36 * h && dy < -0.08 * h) return dy < -0.28 * h ? "#f8c81c" : FRED;
  if (dy > -0.1 * h && dy < 0.34 * h && Math.abs(dx) < 0.2 * h) {
    if (Math.abs(dx - 0.75 * (dy + 0.02 * h)) < 0.7) return "#f8c81c";
    if (Math.abs(dx + 0.75 * (dy + 0.02 * h)) < 0.7) return "#9aa0aa";
  }
  return FWHITE;
}

const FLAG_PAINTERS = {
  israel: israelFlag,
  china: chinaFlag,
  russia: hStripes([FWHITE, FBLUE, FRED]),
  usa: usaFlag,
  canada: canadaFlag,
  uk: ukFlag,
  france: vStripes([FBLUE, FWHITE, FRED]),
  germany: hStripes(["#1c1c1c", FRED, "#f8c81c"]),
  italy: vStripes(["#1f9a4a", FWHITE, FRED]),
  spain: (x, y, w, h) => (y < h / 4 || y >= (3 * h) / 4 ? FRED : "#f8c81c"),
  ireland: vStripes(["#1f9a4a", FWHITE, "#f08a24"]),
  netherlands: hStripes(["#ae1c28", FWHITE, "#21468b"]),
  austria: hStripes([FRED, FWHITE, FRED]),
  poland: hStripes([FWHITE, FRED]),
  ukraine: hStripes(["#2f6fe0", "#f8d020"]),
  sweden: nordic("#1f6fb0", "#f8d020"),
  norway: nordic(FRED, FWHITE, "#27407e"),
  finland: nordic(FWHITE, FBLUE),
  denmark: nordic(FRED, FWHITE),
  switzerland: switzerlandFlag,
  japan: japanFlag,
  brazil: brazilFlag,
  mexico: mexicoFlag,
  southkorea: southKoreaFlag,
  australia: australiaFlag,
  newzealand: newZealandFlag,
  iceland: nordic("#1f4fb0", FWHITE, FRED),
  belgium: vStripes(["#1c1c1c", "#f8d020", FRED]),
  portugal: portugalFlag,
  greece: greeceFlag,
  turkey: turkeyFlag,
  scotland: scotlandFlag,
  argentina: argentinaFlag,
  colombia: colombiaFlag,
  egypt: hStripes([FRED, FWHITE, "#1c1c1c"]),
  hungary: hStripes([FRED, FWHITE, "#2f8a4a"]),
  romania: vStripes(["#27407e", "#f8d020", FRED]),
  czechia: czechiaFlag,
  vatican: vaticanFlag,
};

// The catalogue keeps the one list of flags; each entry gets its painter.
for (const f of FLAGS) f.paint = FLAG_PAINTERS[f.id];

function flagById(id) {
  return FLAGS.find((f) => f.id === id) || null;
}

// An 18 by 12 canvas for the flag list, painted without grit.
function flagIcon(id) {
  const c = document.createElement("canvas");
  c.width = 18;
  c.height = 12;
  const g = c.getContext("2d");
  const f = flagById(id);
  if (!f) {
    g.fillStyle = "#d8d8d8";
    g.fillRect(0, 0, 18, 12);
    g.fillStyle = "#808080";
    for (let x = 0; x < 18; x++) {
      const y = Math.round((x * 11) / 17);
      g.fillRect(x, y, 1, 1);
      g.fillRect(x, 11 - y, 1, 1);
    }
    return c;
  }
  for (let y = 0; y < 12; y++) {
    for (let x = 0; x < 18; x++) {
      g.fillStyle = f.paint(x, y, 18, 12);
      g.fillRect(x, y, 1, 1);
    }
  }
  return c;
}

// ---- the pole by the cabin with the chosen flag waving

function paintFlagPole(px) {
  const x = 9;
  shadowRows(px, 10, 68, [14, 9], SHADOW3);
  px(x - 1, 8, 5, 60, "#2a3039");
  px(x, 8, 2, 60, "#c9ccd2");
  px(x + 2, 8, 1, 60, "#9aa0aa");
  px(x - 1, 4, 5, 5, "#2a3039");
  px(x, 5, 3, 3, "#f8d020");
  px(x, 5, 1, 1, "#fff3a6");
  px(x - 3, 64, 9, 4, "#2a3039");
  px(x - 2, 65, 7, 3, "#8a909a");
  px(x - 4, 66, 11, 2, "#ffffff");
}

function paintCloth(px, f) {
  px(0, 0, 28, 19, WOOD_O);
  for (let y = 0; y < 17; y++) for (let x = 0; x < 26; x++) px(1 + x, 1 + y, 1, 1, f.paint(x, y, 26, 17));
  px(1, 1, 26, 1, "rgba(255,255,255,.25)");
  px(1, 17, 26, 1, "rgba(0,0,0,.18)");
}

// Sprite pixels a cloth column is moved down by the wave.
function clothWave(xx, t) {
  const amp = 2.2 * Math.pow(xx / 27, 1.1);
  return Math.round((Math.sin(6 * t - 0.5 * xx) + 0.35 * Math.sin(10.5 * t - 0.9 * xx)) * amp * 0.55);
}

function drawFlagCloth(e, x, y, t) {
  if (!spriteNow(e)) return;
  const left = Math.round((x + 1) * U);
  const top = Math.round((y - 29.5) * U);
  const src = spriteSrc(e);
  cur.setTransform(1, 0, 0, 1, 0, 0);
  for (let xx = 0; xx < 28; xx++) {
    const a = Math.round((xx * U) / 2);
    const b = Math.round(((xx + 1) * U) / 2);
    if (b <= a) continue;
    const dy = Math.round((clothWave(xx, t) * U) / 2);
    cur.drawImage(src, a, 0, b - a, e.c.height, left + a, top + dy, b - a, e.c.height);
  }
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// The pole's shadow slopes down to the right from its foot; the cloth's
// follows the same wave.
function flagShadow(x, y, t) {
  const col = "rgba(70,90,130,.26)";
  for (let i = 0; i < 9; i++) R(x + 0.5 + i / 2, y + 0.5 + Math.floor(i / 3) / 2, 0.5, 0.5, col);
  for (let j = 0; j < 8; j++) {
    const xx = 3 * j + 2;
    R(x + 5 + j / 2 + xx / 4, y + 2 + clothWave(xx, t) / 4, 1, 0.5, col);
  }
}

// The pole at its view position with the current player's flag.
function drawFlag(x, y) {
  const f = flagById(FLAG);
  const t = animT();
  if (f) flagShadow(x, y, t);
  blit(getSprite("flagpole2", 44, 76, 10, 68, paintFlagPole), x, y);
  if (!f) return;
  drawFlagCloth(getSprite("flagcloth_" + f.id, 28, 19, 0, 0, (px) => paintCloth(px, f)), x, y, t);
}
