// The sprite cache: each sprite is painted once per scale at half-unit
// resolution with a speckled grit, then only stamped. A change of scale
// repaints a sprite the next time it is asked for or stamped.

const SPR = new Map();
const GRIT_RGB = new Map();

function gritRGB(col) {
  let v = GRIT_RGB.get(col);
  if (v === undefined) {
    v = /^#[0-9a-fA-F]{6}$/.test(col) ? hexRGB(col) : null;
    GRIT_RGB.set(col, v);
  }
  return v;
}

// Colours with alpha (anything but #rrggbb) stay smooth.
function gritCol(col, x, y, seed) {
  if (typeof col !== "string" || col.length !== 7) return col;
  const c = gritRGB(col);
  if (!c) return col;
  let [r, g, b] = c;
  const lum = 0.3 * r + 0.59 * g + 0.11 * b;
  const h1 = hash(x, y, seed);
  const h2 = hash(x, y + 7919, seed + 3);
  r = 0.9 * r + 0.1 * lum;
  g = 0.9 * g + 0.1 * lum;
  b = 0.9 * b + 0.1 * lum;
  const f = h1 < 0.12 ? 0.78 : h1 < 0.17 ? 1.1 : 0.97;
  if (h1 > 0.985) {
    r = 0.4 * r + 24;
    g = 0.4 * g + 26.4;
    b = 0.4 * b + 31;
  }
  if (lum > 225 && h2 < 0.2) {
    r = 0.5 * r + 102;
    g = 0.5 * g + 106;
    b = 0.5 * b + 112;
  }
  return rgbHex([r * f, g * f, b * f]);
}

function getSprite(key, w, h, ax, ay, paint) {
  let e = SPR.get(key);
  if (e && e.U === U) return e;
  if (!e) {
    e = { c: null, U: 0, ox: 0, oy: 0 };
    // How to paint it again after a resize, for callers that keep the entry.
    Object.defineProperty(e, "recipe", { value: null, writable: true });
    SPR.set(key, e);
  }
  e.recipe = [key, w, h, ax, ay, paint];
  paintSprite(e, key, w, h, ax, ay, paint);
  return e;
}

function paintSprite(e, key, w, h, ax, ay, paint) {
  const c = document.createElement("canvas");
  c.width = Math.ceil((w * U) / 2) + 2;
  c.height = Math.ceil((h * U) / 2) + 2;
  const g = c.getContext("2d");
  let seed = 0;
  for (let i = 0; i < key.length; i++) seed += key.charCodeAt(i);
  const px = (x, y, pw, ph, col) => {
    const x0 = Math.round(x);
    const y0 = Math.round(y);
    const x1 = Math.round(x + pw);
    const y1 = Math.round(y + ph);
    for (let yy = y0; yy < y1; yy++) {
      const top = Math.round((yy * U) / 2);
      const bottom = Math.round(((yy + 1) * U) / 2);
      for (let xx = x0; xx < x1; xx++) {
        const left = Math.round((xx * U) / 2);
        g.fillStyle = gritCol(col, xx, yy, seed);
        g.fillRect(left, top, Math.round(((xx + 1) * U) / 2) - left, bottom - top);
      }
    }
  };
  paint(px);
  e.c = c;
  e.U = U;
  e.ox = Math.round((ax * U) / 2);
  e.oy = Math.round((ay * U) / 2);
}

// An entry painted at another scale is repainted before it is stamped.
function spriteNow(e) {
  if (e.U !== U && e.recipe) getSprite(...e.recipe);
  return e.U === U && !!e.c;
}

function blit(e, x, y) {
  if (!spriteNow(e)) return;
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(e.c, Math.round(x * U - e.ox), Math.round(y * U - e.oy));
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// Mirrored left to right about x.
function blitF(e, x, y) {
  if (!spriteNow(e)) return;
  cur.setTransform(-1, 0, 0, 1, Math.round(x * U), 0);
  cur.drawImage(e.c, -e.ox, Math.round(y * U - e.oy));
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// Trees lean in the wind, mostly toward +x: the top moves most, nothing at
// or below the anchor moves.
function blitSway(e, x, y, phase) {
  if (!SWAY) {
    blit(e, x, y);
    return;
  }
  if (!spriteNow(e)) return;
  const t = (s && s.anim) || 0;
  const w = 0.55 * Math.sin(1.3 * t + phase) + 0.2 * Math.sin(2.7 * t + 1.7 * phase) + 0.4;
  const left = x * U - e.ox;
  const top = Math.round(y * U - e.oy);
  const cw = e.c.width;
  const ch = e.c.height;
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.imageSmoothingEnabled = true;
  for (let r = 0; r < ch; r += 2) {
    const f = Math.max(0, (e.oy - r - 1) / e.oy);
    const rows = Math.min(2, ch - r);
    cur.drawImage(e.c, 0, r, cw, rows, left + w * 1.7 * f * f * U, top + r, cw, rows);
  }
  cur.imageSmoothingEnabled = false;
  cur.setTransform(U, 0, 0, U, 0, 0);
}
