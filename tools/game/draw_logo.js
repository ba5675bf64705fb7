'use strict';
// Draws the splash logo (57 by 80, white pixel outline of the ombel's head on
// a transparent ground) and prints it as a PNG data address for index.html.
const { encode_png } = require('../icons/png_writer.js');

const W = 57;
const H = 80;
const px = new Uint8Array(W * H * 4);

function set(x, y) {
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  const i = (y * W + x) * 4;
  px[i] = px[i + 1] = px[i + 2] = px[i + 3] = 255;
}

function inHead(x, y) {
  const dx = (x - 28) / 22;
  const dy = (y - 50) / 26;
  return dx * dx + dy * dy <= 1;
}

function inEar(x, y, side) {
  // Tall ears leaning outwards, tips near the top edge.
  const cx = 28 + side * 13;
  const t = (y - 2) / 30;
  if (t < 0 || t > 1) return false;
  const mid = cx + side * (1 - t) * 5;
  return Math.abs(x - mid) <= 1 + t * 6;
}

function inShape(x, y) {
  return inHead(x, y) || inEar(x, y, -1) || inEar(x, y, 1);
}

// Outline: shape pixels with a neighbour outside the shape.
for (let y = 0; y < H; y++) {
  for (let x = 0; x < W; x++) {
    if (!inShape(x, y)) continue;
    let edge = false;
    for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1], [2, 0], [-2, 0], [0, 2], [0, -2]]) {
      if (!inShape(x + dx, y + dy)) edge = true;
    }
    if (edge) set(x, y);
  }
}

function block(x0, y0, w, h) {
  for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) set(x, y);
}

block(17, 44, 5, 5); // eyes
block(35, 44, 5, 5);
block(25, 60, 7, 4); // nose
block(27, 64, 3, 3);
for (let x = 20; x <= 36; x++) if (Math.abs(x - 28) > 2) set(x, 70 - Math.round(Math.abs(x - 28) / 3));

const png = encode_png(W, H, Buffer.from(px));
process.stdout.write('data:image/png;base64,' + png.toString('base64') + '\n');
