'use strict';
// A small grid of palette colours (or empty cells) for drawing pixel art cell by cell.

function hex(rgb) {
  const v = parseInt(rgb.slice(1), 16);
  return [(v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff];
}

class PixelGrid {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.cells = new Array(width * height).fill(null);
  }

  inside(x, y) {
    return x >= 0 && y >= 0 && x < this.width && y < this.height;
  }

  get(x, y) {
    return this.inside(x, y) ? this.cells[y * this.width + x] : null;
  }

  set(x, y, colour) {
    if (this.inside(x, y) && colour) this.cells[y * this.width + x] = colour;
  }

  rect(x, y, w, h, colour) {
    for (let j = y; j < y + h; j++) for (let i = x; i < x + w; i++) this.set(i, j, colour);
  }

  // Fills the cells whose centres lie inside the ellipse; `paint` gets the
  // cell's position in ellipse units (u, v in -1..1) and returns its colour.
  ellipse(cx, cy, rx, ry, paint) {
    const fn = typeof paint === 'function' ? paint : () => paint;
    for (let y = Math.floor(cy - ry); y <= Math.ceil(cy + ry); y++) {
      for (let x = Math.floor(cx - rx); x <= Math.ceil(cx + rx); x++) {
        const u = (x + 0.5 - cx) / rx;
        const v = (y + 0.5 - cy) / ry;
        if (u * u + v * v <= 1) this.set(x, y, fn(u, v, x, y));
      }
    }
  }

  line(x0, y0, x1, y1, colour) {
    const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
    const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    let err = dx + dy;
    for (;;) {
      this.set(x0, y0, colour);
      if (x0 === x1 && y0 === y1) return;
      const e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }

  // Rows of characters, one per cell; `key` maps a character to a colour,
  // characters it does not know leave the cell alone.
  stamp(x, y, rows, key) {
    rows.forEach((row, j) => [...row].forEach((ch, i) => this.set(x + i, y + j, key[ch])));
  }

  // Every empty cell that touches a filled one side-on gets `shade` of that colour:
  // a selective outline, darker where the figure is darker.
  outline(shade, keep = () => true) {
    const add = [];
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        if (this.get(x, y)) continue;
        const n = [this.get(x, y - 1), this.get(x - 1, y), this.get(x + 1, y), this.get(x, y + 1)].find((c) => c && keep(c));
        if (n) add.push([x, y, shade(n)]);
      }
    }
    for (const [x, y, c] of add) this.set(x, y, c);
  }

  // Lays this grid over `under` (empty cells let it show through).
  over(under) {
    const out = new PixelGrid(this.width, this.height);
    for (let i = 0; i < this.cells.length; i++) out.cells[i] = this.cells[i] || under.cells[i];
    return out;
  }
}

function darken(colour, f) {
  const [r, g, b] = hex(colour);
  const c = (v) => Math.max(0, Math.min(255, Math.round(v * f))).toString(16).padStart(2, '0');
  return `#${c(r)}${c(g)}${c(b)}`;
}

module.exports = { PixelGrid, hex, darken };
