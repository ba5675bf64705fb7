// Things that stand in fixed places: the start cabin with its picnic table
// and birthday cake, lane poles, trail signs, winner flags, the lift's
// towers, stations and chairs, the pickup boxes and chainsaw stumps.

const WOOD_O = "#2a1808";
const SHADOW3 = ["#b3c5e0", "#c9d8ee", "#dfe8f6"];
const SMOKE_PX = "#7c7c7c";

function animT() {
  return (s && s.anim) || 0;
}

// A filled box with a one-pixel outline.
function boxOut(px, x, y, w, h, out, fill) {
  px(x, y, w, h, out);
  px(x + 1, y + 1, w - 2, h - 2, fill);
}

// Under a building: rows sloping away to the lower right (units).
function bldgShadow(x, y, hw, len, depth) {
  for (let r = -4; r < depth; r++) {
    let left = x - hw;
    let right = x + hw + len;
    if (r > 0) left += 2 * r;
    if (r < 0) right -= 1.5 * Math.abs(r);
    if (r >= depth - 2) right -= 3 * (r - depth + 3);
    left = Math.round(left);
    right = Math.round(right);
    if (right <= left) continue;
    R(left, y + 1 + r, right - left, 1, "rgba(70,90,130,.2)");
    if (r >= 0 && r <= depth - 2) R(right, y + 1 + r, 3, 1, "rgba(70,90,130,.1)");
  }
}

// ---- the cabin: a two-storey log house, every length of its plan times 1.8

const CAB_X = 104;
const CAB_BASE = 155;

function cabS(v) {
  return Math.round(1.8 * v);
}

// Log walls centred on cx from row top, rows high, half width hw, with
// log ends beyond them.
function logWall(px, cx, top, rows, hw) {
  const lh = cabS(4);
  const l = cx - hw;
  const r = cx + hw;
  px(l - 1, top - 1, 2 * hw + 3, 1, WOOD_O);
  px(l - 1, top + rows, 2 * hw + 3, 1, WOOD_O);
  for (let i = 0; i < rows; i++) {
    const k = Math.floor(i / lh);
    const j = i % lh;
    const col = j === lh - 1 ? "#5e3a18" : k % 2 === 0 ? "#b07a42" : "#9a6534";
    px(l, top + i, 2 * hw + 1, 1, col);
    if (j !== lh - 1) {
      for (let x = l + ((k * 7 + j * 3) % 9); x <= r; x += 9) if ((x + i) % 4 === 0) px(x, top + i, 1, 1, "#c28b4d");
    }
    if (j === 0 || j === lh - 1) {
      px(l - 4, top + i, 4, 1, WOOD_O);
      px(r + 1, top + i, 4, 1, WOOD_O);
    } else {
      px(l - 4, top + i, 1, 1, WOOD_O);
      px(l - 3, top + i, 3, 1, "#d9a566");
      px(r + 1, top + i, 3, 1, "#d9a566");
      px(r + 4, top + i, 1, 1, WOOD_O);
    }
  }
}

function litWindow(px, x, y, w, h) {
  boxOut(px, x, y, w, h, WOOD_O, "#ffd86a");
  px(x + 3, y + 3, w - 6, h - 6, "#fff2b0");
  px(x + 1, y + Math.floor(h / 2), w - 2, 1, "#7a4a1c");
  px(x + Math.floor(w / 2), y + 1, 1, h - 2, "#7a4a1c");
}

// Shingles under snow; snow white on the left, shaded to the right.
// noSnow(x, y) leaves snow out where something stands in front of the roof.
function roofRows(px, cx, top, rows, hw0, hw1, snowRows, noSnow) {
  for (let j = 0; j < rows; j++) {
    const hw = Math.round(hw0 + ((hw1 - hw0) * (j + 1)) / rows);
    px(cx - hw - 1, top + j, 2 * hw + 3, 1, WOOD_O);
    for (let xx = -hw; xx <= hw; xx++) {
      const snowTo = snowRows + Math.round(2 * Math.sin(xx * 0.7) + 2 * hash(xx, 3, 61));
      const snow = j < snowTo && Math.abs(xx) < hw && !(noSnow && noSnow(cx + xx, top + j));
      let col;
      if (snow) col = xx > 0 ? "#d7e3f5" : "#ffffff";
      else if (Math.abs(xx) === hw) col = WOOD_O;
      else col = (Math.floor(j / 3) + Math.floor((xx + 40 + (Math.floor(j / 3) % 2) * 3) / 6)) % 2 ? "#7a2e1e" : "#8f3a26";
      px(cx + xx, top + j, 1, 1, col);
    }
  }
}

function icicles(px, cx, y, hw) {
  for (let xx = -hw + 2; xx < hw - 1; xx += 5) px(cx + xx, y, 1, 1 + Math.floor(4 * hash(xx, 9, 62)), "#cfe6ff");
}

function paintChimney(px) {
  const l = CAB_X + 20;
  const w = cabS(5);
  px(l - 1, 5, w + 2, 36, WOOD_O);
  for (let r = 6; r < 41; r++) {
    for (let i = 0; i < w; i++) {
      let col = i === 0 ? "#a9aeb6" : i === w - 1 ? "#6b7079" : "#8a909a";
      if (r % 4 === 0 || (i === ((Math.floor(r / 4) % 2) * 4 + 2) && i < w - 1)) col = "#656b75";
      px(l + i, r, 1, 1, col);
    }
  }
  px(l - 2, 3, w + 4, 3, "#ffffff");
  px(l + w - 2, 4, 3, 2, "#d7e3f5");
}

function paintCabinDoor(px) {
  const x = CAB_X - 7;
  const y = CAB_BASE - 38;
  boxOut(px, x, y, 15, 33, WOOD_O, "#7a4a22");
  for (let i = 1; i < 14; i += 4) px(x + i, y + 1, 1, 31, "#5e3a18");
  px(x + 11, y + 17, 2, 2, "#ffd86a");
}

function paintWoodStack(px) {
  const x0 = CAB_X + 76;
  const bottom = CAB_BASE - 1;
  for (let row = 0; row < 4; row++) {
    for (let i = 0; i < 5 - (row === 3 ? 1 : 0); i++) {
      const x = x0 + i * 5 + (row % 2) * 2;
      const y = bottom - 5 - row * 5;
      boxOut(px, x, y, 5, 5, WOOD_O, "#9a6534");
      px(x + 1, y + 1, 3, 3, "#d9a566");
      px(x + 2, y + 2, 1, 1, "#b07a42");
    }
  }
  px(x0, bottom - 21, 24, 2, "#ffffff");
}

function paintCabin(px) {
  const groundHW = cabS(37);
  const groundH = cabS(32);
  const upHW = cabS(23);
  const upH = cabS(21);
  const groundTop = CAB_BASE - groundH;
  const upTop = groundTop - 7 - upH;
  paintChimney(px);
  roofRows(px, CAB_X, upTop - cabS(23), cabS(23), 1, cabS(27), 26);
  logWall(px, CAB_X, upTop, upH, upHW);
  // The eave between the floors, snowed over, icicles under it.
  roofRows(px, CAB_X, groundTop - 7, 7, groundHW - 2, groundHW + 5, 3);
  icicles(px, CAB_X, upTop, cabS(27));
  logWall(px, CAB_X, groundTop, groundH, groundHW);
  icicles(px, CAB_X, groundTop, groundHW + 5);
  for (const wx of [CAB_X - 30, CAB_X + 17]) litWindow(px, wx, upTop + 10, 13, 13);
  for (const wx of [CAB_X - 58, CAB_X - 36, CAB_X + 30]) litWindow(px, wx, groundTop + 14, 13, 13);
  paintCabinDoor(px);
  // The porch deck in front.
  px(CAB_X - 73, CAB_BASE - 6, 147, 6, WOOD_O);
  for (let r = 0; r < 4; r++) px(CAB_X - 72, CAB_BASE - 5 + r, 145, 1, r % 2 ? "#9a6534" : "#b07a42");
  px(CAB_X - 72, CAB_BASE - 6, 145, 1, "#ffffff");
  paintWoodStack(px);
}

function cabinSmoke(x, y) {
  for (let i = 0; i < 5; i++) {
    const t = (((0.45 * animT() + 0.2 * i) % 1) + 1) % 1;
    const sx = x + 12 + Math.round(9 * t + 2 * Math.sin(7 * t + i));
    const sy = y - 77 - Math.round(18 * t);
    const n = t > 0.55 ? 3 : 4;
    R(sx, sy + 1, n, n, "#9aa5b5");
    R(sx, sy, n, n, t > 0.8 ? "#c3ccd8" : "#dfe4ea");
  }
}

function cabin(x, y) {
  bldgShadow(x, y, 34, 12, 4);
  blit(getSprite("cabin10", 209, 173, CAB_X, CAB_BASE, paintCabin), x, y);
  cabinSmoke(x, y);
}

// ---- the picnic table and the birthday cake

function paintPicnic(px) {
  shadowRows(px, 30, 34, [56, 48, 40, 30], SHADOW3);
  boxOut(px, 4, 6, 52, 4, WOOD_O, "#9a6534");
  px(5, 6, 50, 1, "#ffffff");
  for (const lx of [10, 47]) boxOut(px, lx, 20, 4, 14, WOOD_O, "#6b4423");
  boxOut(px, 7, 12, 46, 11, WOOD_O, "#b07a42");
  for (let r = 1; r < 10; r++) {
    for (let i = 1; i < 45; i++) {
      let col = r % 3 === 0 ? "#8a5a2a" : i % 11 === 0 ? "#8a5a2a" : "#b07a42";
      if (col === "#b07a42" && (3 * i + 5 * r) % 13 === 0) col = "#c28b4d";
      px(7 + i, 12 + r, 1, 1, col);
    }
  }
  px(8, 13, 44, 1, "#ffffff");
  boxOut(px, 4, 25, 52, 4, WOOD_O, "#9a6534");
  px(5, 25, 50, 1, "#ffffff");
}

function drawPicnic(x, y) {
  blit(getSprite("picnic2", 60, 40, 30, 34, paintPicnic), x, y);
}

const CAKE_ROWS = [".....B.....", "..OOOBOOO..", ".OWCWWDWCO.", ".ORRRRRRRO.", ".OYYYYYYYO.", ".OUUUUUUUO.",
  "OPPPPPPPPPO", ".OOOOOOOOO."];
const CAKE_COLS = { B: "#ff9ab8", W: "#fff4e0", C: "#ff9ab8", D: "#c8884a", R: "#6a3a1c", Y: "#d89a4a",
  U: "#f2d98a", P: "#dfe3ea" };

function cakeCell(r, c) {
  const row = CAKE_ROWS[r];
  return row && c >= 0 && c < row.length ? row[c] : ".";
}

// An outline cell takes an inner neighbour's colour and draws its outline
// only on the sides that face an empty cell.
function cakeOutlineCell(px, r, c) {
  const sides = [[-1, 0], [1, 0], [0, -1], [0, 1]];
  let fill = WOOD_O;
  for (const [dr, dc] of sides) {
    const n = cakeCell(r + dr, c + dc);
    if (CAKE_COLS[n]) {
      fill = CAKE_COLS[n];
      break;
    }
  }
  px(2 * c, 2 * r, 2, 2, fill);
  for (const [dr, dc] of sides) {
    if (cakeCell(r + dr, c + dc) !== ".") continue;
    if (dr) px(2 * c, 2 * r + (dr > 0 ? 1 : 0), 2, 1, WOOD_O);
    else px(2 * c + (dc > 0 ? 1 : 0), 2 * r, 1, 2, WOOD_O);
  }
}

function paintCake(px) {
  CAKE_ROWS.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      if (row[c] === "O") cakeOutlineCell(px, r, c);
      else if (CAKE_COLS[row[c]]) px(2 * c, 2 * r, 2, 2, CAKE_COLS[row[c]]);
    }
  });
}

function paintCandle(px, k) {
  px(0, 2 + k, 2, 6 - k, "#ff9a20");
  px(k, 3 + k, 1, 4 - k, "#ffd030");
  px(k ? 1 : 0, 1 + k, 1, 1, "#ffffff");
  px(2, 4, 1, 2 + k, "#ff9a20");
}

function drawCake(x, y) {
  blit(getSprite("cakebd13", 22, 16, 11, 16, paintCake), x, y);
  const k = Math.floor(8 * animT()) % 2;
  blit(getSprite("cakef8" + k, 4, 8, 1, 6, (px) => paintCandle(px, k)), x, y - 7.5);
}

// ---- lane poles, trail signs and winner flags

function paintPole(px, c) {
  shadowRows(px, 6, 24, [9, 5], SHADOW3);
  px(3, 3, 4, 21, "#2a2418");
  px(4, 4, 1, 20, "#c9b89a");
  px(5, 4, 1, 20, "#8a7a62");
  px(7, 4, 7, 6, c);
  px(7, 4, 7, 1, "#ffffff");
  px(7, 9, 7, 1, "rgba(0,0,0,.2)");
  px(3, 1, 4, 3, "#2a2418");
  px(4, 2, 2, 2, "#f8d020");
}

function pole(x, y, c) {
  blit(getSprite("lanepole" + c, 16, 28, 5, 24, (px) => paintPole(px, c)), x, y);
}

const SIGN = { l: 3, t: 7, w: 30, h: 24, cx: 18, cy: 19, ay: 52 };

function signBase(px) {
  shadowRows(px, 18, 52, [22, 16, 10], SHADOW3);
  px(12, 52, 13, 2, "rgba(70,90,130,.22)");
  px(14, 54, 9, 1, "rgba(70,90,130,.14)");
}

function paintSignBoard(px) {
  boxOut(px, 16, 30, 4, 22, WOOD_O, "#8a6234");
  px(17, 31, 1, 21, "#a87a44");
  px(SIGN.l, SIGN.t, SIGN.w, SIGN.h, WOOD_O);
  for (let r = 1; r < SIGN.h - 1; r++) {
    px(SIGN.l + 1, SIGN.t + r, SIGN.w - 2, 1, r % 7 === 0 ? "#4a3018" : "#6b4a2a");
  }
  px(SIGN.l + 1, SIGN.t + 1, SIGN.w - 2, 1, "#8a6234");
  px(SIGN.l + 1, SIGN.t + 1, 1, SIGN.h - 2, "#7a5530");
  px(SIGN.l + SIGN.w - 2, SIGN.t + 1, 1, SIGN.h - 2, "#503420");
  px(SIGN.l, SIGN.t - 1, SIGN.w, 1, "#ffffff");
  px(SIGN.l + 2, SIGN.t - 2, SIGN.w - 4, 1, "#ffffff");
  for (let i = 4; i < SIGN.w - 4; i += 6) px(SIGN.l + i, SIGN.t - 2, 2, 1, "#cfe0f5");
}

function paintSignSymbol(px, k) {
  const { cx, cy } = SIGN;
  if (k === 0) {
    for (let y = -7; y <= 7; y++) {
      const hw = Math.round(Math.sqrt(49.5 - y * y));
      px(cx - hw, cy + y, 2 * hw + 1, 1, "#ffffff");
    }
    for (let y = -5; y <= 5; y++) {
      const hw = Math.round(Math.sqrt(30.5 - y * y));
      px(cx - hw, cy + y, 2 * hw + 1, 1, "#2fa84f");
    }
    px(cx - 3, cy - 3, 2, 1, "#6fd88a");
    px(cx - 3, cy - 2, 1, 1, "#6fd88a");
  } else if (k === 1) {
    px(cx - 7, cy - 7, 14, 14, "#ffffff");
    px(cx - 5, cy - 5, 10, 10, "#2f6fe0");
    px(cx - 5, cy - 5, 10, 1, "#6f9ff0");
  } else {
    for (let y = -8; y <= 8; y++) px(cx - (8 - Math.abs(y)), cy + y, 2 * (8 - Math.abs(y)) + 1, 1, "#ffffff");
    for (let y = -6; y <= 6; y++) px(cx - (6 - Math.abs(y)), cy + y, 2 * (6 - Math.abs(y)) + 1, 1, "#1c1c24");
    px(cx - 1, cy - 4, 1, 2, "#5a5a66");
    px(cx - 2, cy - 2, 1, 1, "#5a5a66");
  }
}

function paintSign(px, k) {
  signBase(px);
  paintSignBoard(px);
  paintSignSymbol(px, k);
}

// Burnt down: a black post and what is left of the board, ash on top.
function paintSignBurnt(px) {
  signBase(px);
  boxOut(px, 16, 30, 4, 22, "#1a1410", "#2a2018");
  for (let x = 0; x < SIGN.w; x++) {
    const top = SIGN.t + 4 + Math.floor(10 * hash(x, 1, 71)) + (x > 18 ? 6 : 0);
    const bottom = SIGN.t + SIGN.h - Math.floor(4 * hash(x, 2, 71));
    for (let y = top; y < bottom; y++) {
      const col = y === top ? "#9a9a9a" : hash(x, y, 72) < 0.3 ? "#3a2e26" : hash(x, y, 73) < 0.5 ? "#2a2018" : "#1a1410";
      px(SIGN.l + x, y, 1, 1, col);
    }
  }
  px(13, 51, 10, 1, "#8a8a8a");
}

function signAge(burn) {
  if (typeof burn === "number") return burn;
  if (burn && typeof burn.age === "number") return burn.age;
  return -1;
}

// Sprite pixel (xx, yy) of a sign at (x, y) as a half-unit rectangle.
function signPx(x, y, xx, yy, col) {
  R(x + (xx - SIGN.cx) / 2, y + (yy - SIGN.ay) / 2, 0.5, 0.5, col);
}

function signFire(x, y, t) {
  const q = Math.min(1, t / 5);
  const char = (xx, yy) => {
    if (hash(xx + 9, yy + 40, 17) < 0.85 * q) signPx(x, y, xx, yy, hash(xx, yy, 5) < 0.5 ? "#1a1410" : "#33261b");
  };
  for (let yy = SIGN.t; yy < SIGN.t + SIGN.h; yy++) for (let xx = SIGN.l; xx < SIGN.l + SIGN.w; xx++) char(xx, yy);
  for (let yy = SIGN.t + SIGN.h; yy < SIGN.ay; yy++) for (let xx = 16; xx < 20; xx++) char(xx, yy);
  const f = Math.floor(12 * animT());
  const n = Math.round(10 + 8 * q);
  for (let j = 0; j < n; j++) {
    const fx = SIGN.l + Math.floor(SIGN.w * hash(j, f, 31));
    const fy = SIGN.t + Math.floor(SIGN.h * hash(j, f + 7, 31));
    R(x + Math.round((fx - SIGN.cx) / 2), y + Math.round((fy - SIGN.ay) / 2), 1, 1, FLC[Math.min(5, Math.floor(6 * hash(j, f, 37)))]);
  }
  for (let i = 0; i < 3; i++) {
    const p = (((0.8 * animT() + i / 3) % 1) + 1) % 1;
    R(x - 2 + 2 * i, y - 26 - Math.round(14 * p), 1, 1, SMOKE_PX);
  }
}

// kind 0 green circle, 1 blue square, 2 black diamond; burn: the sign's
// fire (its age in seconds, or the record carrying it), absent when none.
function trailSign(x, y, kind, burn) {
  const t = signAge(burn);
  if (t >= 6) {
    blit(getSprite("trailsignB", 36, 60, 18, 52, paintSignBurnt), x, y);
    if (t < 14) R(x, y - 14 - Math.round(14 * ((((0.6 * animT()) % 1) + 1) % 1)), 1, 1, SMOKE_PX);
    return;
  }
  blit(getSprite("trailsign" + kind, 36, 60, 18, 52, (px) => paintSign(px, kind)), x, y);
  if (t >= 0) signFire(x, y, t);
}

const FW_COLS = ["#ff4040", "#ffd23c", "#5ce1ff", "#7dff7d", "#ff7de9", "#ffffff"];

function fireworks(x, y, side, c) {
  const shift = (side > 0 ? 0.7 : 0) + 0.37 * c.charCodeAt(2);
  const tau = animT() + shift;
  const n = Math.floor(tau / 1.6);
  const phase = tau / 1.6 - n;
  const b = side + 3;
  const rockets = 1 + Math.floor(3 * hash(n, b, 3));
  for (let j = 0; j < rockets; j++) {
    const a = (hash(n, b + 7 * j, 5) - 0.5) * 1.7;
    const len = 28 + 12 * hash(n, b + 7 * j, 9);
    const ex = x + Math.sin(a) * len;
    const ey = y - 28 - Math.cos(a) * len;
    if (phase < 0.15) rocketTrail(x, y - 28, ex, ey, phase / 0.15);
    else if (phase < 0.5) sparks(ex, ey, (phase - 0.15) / 0.35, j, shift);
  }
}

function rocketTrail(x0, y0, x1, y1, p) {
  for (let i = 0; i < 4; i++) {
    const q = Math.max(0, p - i * 0.06);
    R(Math.round(x0 + (x1 - x0) * q), Math.round(y0 + (y1 - y0) * q), 1, 1, i === 0 ? "#fff2a0" : "#ff9a3c");
  }
}

function sparks(ex, ey, u, j, shift) {
  for (let k = 0; k < 14; k++) {
    if (k % 2 === 1 && u > 0.7) continue;
    const ang = (k / 14) * 2 * Math.PI + shift + 1.7 * j;
    const rad = 14 * u + 1.5 * (k % 3);
    const drop = 9 * u * u;
    const col = FW_COLS[(k + 2 * j + Math.floor(5 * shift)) % 6];
    R(Math.round(ex + Math.cos(ang) * rad), Math.round(ey + Math.sin(ang) * rad + drop), 1, 1, col);
    if (k % 2 === 0 && u < 0.5) {
      R(Math.round(ex + Math.cos(ang) * rad * 0.6), Math.round(ey + Math.sin(ang) * rad * 0.6 + drop), 1, 1, "#ffffff");
    }
  }
}

// The banner hangs on the lane's outer side (side -1 left, +1 right).
function winnerFlag(x, y, side, c) {
  R(x, y - 26, 1, 26, WOOD_O);
  R(x, y - 27, 1, 1, "#f8d020");
  const bits = markBits("WINNER");
  const w = bits[0].length + 4;
  const left = side < 0 ? x - w : x + 1;
  const top = y - 26;
  R(left, top, w, 11, WOOD_O);
  R(left + 1, top + 1, w - 2, 9, c);
  R(left + 1, top + 1, w - 2, 1, "#ffffff");
  bits.forEach((row, r) => {
    for (let i = 0; i < row.length; i++) if (row[i] === "#") R(left + 2 + i, top + 3 + r, 1, 1, "#ffffff");
  });
  fireworks(x, y, side, c);
}

// ---- the lift

const STEEL = ["#2a3039", "#6b7686", "#8d99aa", "#b7c2d1"];

function paintTower(px) {
  const cx = 12;
  shadowRows(px, cx, 60, [20, 14, 8], SHADOW3);
  for (let r = 0; r < 48; r++) {
    const hs = Math.round(3 + (5 * r) / 47);
    for (const side of [-1, 1]) {
      const lx = side < 0 ? cx - hs - 1 : cx + hs - 1;
      px(lx, 8 + r, 2, 1, STEEL[0]);
      px(lx + (side < 0 ? 1 : 0), 8 + r, 1, 1, STEEL[2]);
    }
  }
  // X braces and a strut in each of the four sections.
  for (let k = 0; k < 4; k++) {
    const y0 = 8 + 12 * k;
    const hs0 = Math.round(3 + (5 * 12 * k) / 47);
    const hs1 = Math.round(3 + (5 * (12 * k + 11)) / 47);
    px(cx - hs0, y0, 2 * hs0, 1, STEEL[3]);
    for (let i = 0; i < 12; i++) {
      const f = i / 11;
      const hs = hs0 + (hs1 - hs0) * f;
      px(Math.round(cx - hs + 2 * hs * f), y0 + i, 1, 1, STEEL[1]);
      px(Math.round(cx + hs - 1 - 2 * hs * f), y0 + i, 1, 1, STEEL[1]);
    }
  }
  boxOut(px, cx - 6, 55, 12, 5, STEEL[0], "#8a909a");
  px(cx - 6, 55, 12, 1, "#ffffff");
  boxOut(px, cx - 13, 4, 26, 3, STEEL[0], STEEL[1]);
  for (const sx of [cx - 12, cx + 12]) boxOut(px, sx - 2, 2, 4, 5, STEEL[0], STEEL[2]);
  for (let r = 0; r < 4; r++) px(cx - 1, r, 2, 1, r % 2 ? "#ffffff" : "#d9392e");
}

function paintStation(px) {
  const cx = 54;
  const wy = 34;
  shadowRows(px, cx, 96, [70, 60, 48], SHADOW3);
  px(cx - 2, wy, 5, 22, STEEL[0]);
  px(cx - 1, wy, 3, 22, STEEL[1]);
  logWall(px, cx, 55, 41, 31);
  const inWheel = (x, y) => (x - cx) * (x - cx) + (y - wy) * (y - wy) <= 23 * 23;
  roofRows(px, cx, 40, 15, 22, 36, 8, inWheel);
  boxOut(px, cx - 12, 76, 11, 20, WOOD_O, "#7a4a22");
  px(cx - 4, 86, 1, 1, "#ffd86a");
  litWindow(px, cx + 6, 64, 13, 11);
  for (let i = 0; i < 96; i++) {
    const a = (i / 96) * 2 * Math.PI;
    px(Math.round(cx + 22 * Math.cos(a)), Math.round(wy + 22 * Math.sin(a)), 1, 1, i % 2 ? STEEL[2] : STEEL[3]);
  }
}

// The tower, or a station at either end of the line.
function liftSprite(station) {
  if (station) return getSprite("liftStation5", 109, 108, 54, 96, paintStation);
  return getSprite("liftTower", 24, 66, 12, 60, paintTower);
}

function paintChair(px) {
  boxOut(px, 10, 1, 6, 5, STEEL[0], STEEL[2]);
  px(12, 4, 2, 32, STEEL[0]);
  px(12, 36, 2, 14, STEEL[0]);
  boxOut(px, 3, 30, 20, 11, WOOD_O, "#c0473a");
  px(4, 30, 18, 1, "#ffffff");
  boxOut(px, 2, 40, 22, 7, WOOD_O, "#b03a2e");
  px(3, 41, 20, 1, "#d9594a");
  px(3, 40, 20, 1, "#ffffff");
  px(2, 47, 2, 3, STEEL[0]);
  px(22, 47, 2, 3, STEEL[0]);
}

function chairSprite() {
  return getSprite("liftChair", 26, 56, 13, 48, paintChair);
}

// The bull wheel over a station, turning with the chairs.
function spinWheel(x, y) {
  const a0 = 0.03 * 42 * animT();
  for (let k = 0; k < 8; k++) {
    const a = a0 + (k * Math.PI) / 4;
    L(x, y, x + 10.5 * Math.cos(a), y + 10.5 * Math.sin(a), STEEL[1]);
  }
  R(x - 2, y - 2, 4, 4, STEEL[0]);
  R(x - 1, y - 1, 2, 2, STEEL[2]);
}

// ---- pickup boxes

const BOXES = {
  sawBox: { o: "#4a2108", body: "#e8731a", band: "#c4540f", top: "#ff9d4d", left: "#f58a35", right: "#b84a0c",
    speck: "#f07e26", lid: "#d9631a", base: "#8a3507", rivet: "#ffd23f", paper: "#fff3d6", spark: ["#ffb35c", "#ffe2b8"] },
  ivBox: { o: "#0e2347", body: "#3f7be0", band: "#2a5ab0", top: "#6fa2f2", left: "#5a92ec", right: "#2a58a8",
    speck: "#4a86e8", lid: "#2f64c4", base: "#1b3f86", rivet: "#ffd23f", paper: "#fff3c4", spark: ["#8fd0ff", "#e8f6ff"] },
  pepperBox: { o: "#3a1208", body: "#c8382c", band: "#8f2a20", top: "#e8604f", left: "#e0503f", right: "#9a2a20",
    speck: "#d9483a", lid: "#a82a22", base: "#6a1c14", rivet: "#e8c46a", paper: "#f6e9c8", spark: ["#ffd84a", "#fff2b0"] },
  grenBox: { o: "#1c2410", body: "#566b34", band: "#3a4a22", top: "#7f9654", left: "#6f8a46", right: "#3e5224",
    speck: "#647c3c", lid: "#44592a", base: "#27341a", rivet: "#e8c46a", paper: "#f6e9c8", spark: ["#b6e06a", "#e6f5b0"] },
};

function boxBodyCol(P, xx, r) {
  if (r === 1) return P.top;
  if (xx === 1) return P.left;
  if (xx === 22) return P.right;
  if (r % 5 === 0) return P.band;
  if ((7 * xx + 5 * r) % 11 === 0) return P.speck;
  return P.body;
}

function paintBox(px, P, symbol) {
  const x0 = 6;
  const y0 = 6;
  shadowRows(px, 18, 28, [28, 22, 14], SHADOW3);
  px(x0, y0, 24, 22, P.o);
  for (let r = 1; r < 21; r++) for (let xx = 1; xx < 23; xx++) px(x0 + xx, y0 + r, 1, 1, boxBodyCol(P, xx, r));
  px(x0 + 1, y0 + 3, 22, 2, P.lid);
  px(x0 + 1, y0 + 18, 22, 3, P.base);
  for (const [rx, ry] of [[2, 1], [20, 1], [2, 18], [20, 18]]) px(x0 + rx, y0 + ry, 2, 2, P.rivet);
  px(10, 12, 16, 11, P.paper);
  px(10, 12, 16, 1, "#ffffff");
  px(10, 22, 16, 1, mixc(P.paper, "#000000", 0.18));
  symbol(px, 10, 12);
}

function sawSymbol(px, x, y) {
  px(x + 2, y + 2, 4, 2, "#2a2a2e");
  px(x + 2, y + 4, 5, 5, "#d9541a");
  px(x + 7, y + 5, 8, 2, "#8d939e");
  for (let i = 0; i < 8; i += 2) px(x + 7 + i, y + 4, 1, 1, "#2a2a2e");
}

function ivSymbol(px, x, y) {
  paintStar(px, x + 4, y + 2, "#e3a008", "#ffe27a");
}

function pepperSymbol(px, x, y) {
  px(x + 4, y + 4, 8, 3, "#d8312b");
  px(x + 3, y + 5, 2, 2, "#d8312b");
  px(x + 5, y + 7, 6, 1, "#b02218");
  px(x + 2, y + 7, 2, 1, "#b02218");
  px(x + 6, y + 4, 2, 1, "#ff8a70");
  px(x + 12, y + 3, 2, 2, "#2f8a3e");
}

function grenSymbol(px, x, y) {
  px(x + 5, y + 3, 6, 7, "#4f6a2a");
  px(x + 5, y + 6, 6, 1, "#3a4a22");
  px(x + 8, y + 3, 1, 7, "#3a4a22");
  px(x + 6, y + 4, 1, 2, "#8aa84a");
  px(x + 6, y + 1, 5, 2, "#9aa0aa");
  px(x + 11, y + 1, 2, 2, "#d8a02a");
}

// Boxes bob by a unit and three sparkles circle them.
function drawBox(key, symbol, x, y) {
  const P = BOXES[key];
  const t = animT();
  blit(getSprite(key, 36, 34, 18, 28, (px) => paintBox(px, P, symbol)), x, y + Math.round(Math.sin(4 * t)));
  for (let i = 0; i < 3; i++) {
    const a = 3 * t + 2.09 * i;
    R(Math.round(x + 10 * Math.cos(a)), Math.round(y - 6 + 6 * Math.sin(a)), 1, 1, P.spark[i % 2]);
  }
}

function drawSawBox(x, y) {
  drawBox("sawBox", sawSymbol, x, y);
}

function drawIvBox(x, y) {
  drawBox("ivBox", ivSymbol, x, y);
}

function drawPepper(x, y) {
  drawBox("pepperBox", pepperSymbol, x, y);
}

function drawGrenBox(x, y) {
  drawBox("grenBox", grenSymbol, x, y);
}

// What the chainsaw leaves of a tree; darker when it had been burning.
function drawStump(stump, x, y) {
  const burnt = !!(stump && stump.burnt);
  const [dk, md, lt] = burnt ? ["#2f2118", "#4a3626", "#5e4631"] : ["#4a2c14", "#6b4423", "#8a5b2f"];
  R(x - 5, y, 11, 1, SHADOW3[0]);
  R(x - 4, y + 1, 9, 1, SHADOW3[1]);
  R(x - 1, y - 4, 3, 4, dk);
  R(x - 1, y - 3, 1, 3, lt);
  R(x, y - 3, 1, 3, md);
  R(x - 1, y - 4, 3, 1, "#e0c08e");
  R(x, y - 4, 1, 1, "#b98a54");
  R(x + 1, y - 5, 1, 1, "#ffffff");
}
