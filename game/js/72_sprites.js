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

// The grit of one sprite pixel of colour c ([r, g, b]): channels rounded and
// kept in 0..255, written to out[i..i+2].
function gritTo(c, x, y, seed, out, i) {
  let r = c[0];
  let g = c[1];
  let b = c[2];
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
  out[i] = byte(r * f);
  out[i + 1] = byte(g * f);
  out[i + 2] = byte(b * f);
}

function byte(v) {
  return Math.max(0, Math.min(255, Math.round(v)));
}

// Colours with alpha (anything but #rrggbb) stay smooth.
function gritCol(col, x, y, seed) {
  const c = hexOnly(col);
  if (!c) return col;
  const out = [0, 0, 0];
  gritTo(c, x, y, seed, out, 0);
  return rgbHex(out);
}

function hexOnly(col) {
  return typeof col === "string" && col.length === 7 ? gritRGB(col) : null;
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
  const c = worldCanvas(Math.ceil((w * U) / 2) + 2, Math.ceil((h * U) / 2) + 2);
  const g = c.getContext("2d", WORLD_CANVAS);
  let seed = 0;
  for (let i = 0; i < key.length; i++) seed += key.charCodeAt(i);
  const buf = new SpriteBuf(g, c.width, c.height, seed);
  paint((x, y, pw, ph, col) => buf.px(x, y, pw, ph, col));
  buf.finish();
  e.c = c;
  e.U = U;
  e.ox = Math.round((ax * U) / 2);
  e.oy = Math.round((ay * U) / 2);
}

// Opaque sprite pixels are written into one pixel buffer and put at once:
// a canvas fill per pixel stalls the first frames. The first colour with
// alpha puts the buffer and blends itself and everything after it with
// fills, as the sprite is built back to front.
class SpriteBuf {
  constructor(g, w, h, seed) {
    this.g = g;
    this.w = w;
    this.h = h;
    this.seed = seed;
    this.img = g.createImageData(w, h);
    this.direct = false;
  }

  px(x, y, pw, ph, col) {
    const rgb = this.direct ? null : hexOnly(col);
    if (!rgb && !this.direct) {
      this.g.putImageData(this.img, 0, 0);
      this.direct = true;
    }
    const x0 = Math.round(x);
    const y0 = Math.round(y);
    const x1 = Math.round(x + pw);
    const y1 = Math.round(y + ph);
    for (let yy = y0; yy < y1; yy++) {
      const top = Math.round((yy * U) / 2);
      const bottom = Math.round(((yy + 1) * U) / 2);
      for (let xx = x0; xx < x1; xx++) {
        const left = Math.round((xx * U) / 2);
        const right = Math.round(((xx + 1) * U) / 2);
        if (rgb) this.put(rgb, xx, yy, left, top, right, bottom);
        else this.fill(col, xx, yy, left, top, right, bottom);
      }
    }
  }

  put(rgb, xx, yy, left, top, right, bottom) {
    const d = this.img.data;
    const x0 = Math.max(0, left);
    const x1 = Math.min(this.w, right);
    const y0 = Math.max(0, top);
    const y1 = Math.min(this.h, bottom);
    if (x1 <= x0 || y1 <= y0) return;
    const i = (y0 * this.w + x0) * 4;
    gritTo(rgb, xx, yy, this.seed, d, i);
    d[i + 3] = 255;
    for (let cy = y0; cy < y1; cy++) {
      for (let cx = x0, j = (cy * this.w + x0) * 4; cx < x1; cx++, j += 4) {
        if (j === i) continue;
        d[j] = d[i];
        d[j + 1] = d[i + 1];
        d[j + 2] = d[i + 2];
        d[j + 3] = 255;
      }
    }
  }

  fill(col, xx, yy, left, top, right, bottom) {
    this.g.fillStyle = gritCol(col, xx, yy, this.seed);
    this.g.fillRect(left, top, right - left, bottom - top);
  }

  finish() {
    if (!this.direct) this.g.putImageData(this.img, 0, 0);
  }
}

// What blit and its kin draw from: the sprite's canvas, which is drawn on
// the processor like the view's. A stamp from it costs less than one from
// an image bitmap of it, in the web view and in Chromium alike; an
// accelerated canvas would be read back at every stamp.
function spriteSrc(e) {
  return e.c;
}

// An entry painted at another scale is repainted before it is stamped.
function spriteNow(e) {
  if (e.U !== U && e.recipe) getSprite(...e.recipe);
  return e.U === U && !!e.c;
}

function blit(e, x, y) {
  if (!spriteNow(e)) return;
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(spriteSrc(e), Math.round(x * U - e.ox), Math.round(y * U - e.oy));
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// Mirrored left to right about x.
function blitF(e, x, y) {
  if (!spriteNow(e)) return;
  cur.setTransform(-1, 0, 0, 1, Math.round(x * U), 0);
  cur.drawImage(spriteSrc(e), -e.ox, Math.round(y * U - e.oy));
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
  const src = spriteSrc(e);
  const cw = e.c.width;
  const ch = e.c.height;
  const still = stillFrom(e);
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.imageSmoothingEnabled = true;
  for (let r = 0; r < still; r += 2) {
    const f = (e.oy - r - 1) / e.oy;
    const rows = Math.min(2, ch - r);
    cur.drawImage(src, 0, r, cw, rows, left + w * 1.7 * f * f * U, top + r, cw, rows);
  }
  if (still < ch) cur.drawImage(src, 0, still, cw, ch - still, left, top + still, cw, ch - still);
  cur.imageSmoothingEnabled = false;
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// The first strip that does not move (at and below the anchor): from there
// down the sprite is one stamp, as a stamp costs the engine about the same
// whatever it holds, and swaying trees are most of a frame's stamps.
function stillFrom(e) {
  let r = 0;
  while (r < e.c.height && e.oy - r - 1 > 0) r += 2;
  return r;
}
