#!/usr/bin/env node
'use strict';
// Draws the program's icons as pixel art and writes them as PNG files:
//   png/ombel-hollen_512.png   window icon: the ombel on skis, blue scarf, pale snow field
//   dist/ombel_icon_8bit.png   the same picture at 147 by 147 for the pages
//   png/vorple_512.png         tray icon: a take-away cup on a white rounded square
// Usage: node tools/icons/draw_icons.js [repository folder]
const fs = require('fs');
const path = require('path');
const { PixelGrid, hex, darken } = require('./pixel_grid');
const { encode_png } = require('./png_writer');

// ---------------------------------------------------------------- the ombel

const ART = 49;  // cells a side; 3 px a cell at 147, 10 px a cell at 512

const FUR = { base: '#7a4e2d', dark: '#5c3920', light: '#9a6a40' };
const BELLY = { base: '#c9a37a', dark: '#ad8660', light: '#dfc29c' };
const TAIL = '#6a4326';
const SCARF = { base: '#2f6fe0', light: '#7fa6f0', dark: '#1b3f9c' };

// Light from the upper left: cells near the lower right rim take the dark
// shade, cells near the upper left rim the light one.
function shaded(tone, dark_from = 0.5, light_from = 0.62) {
  return (u, v) => {
    const towards = u * 0.55 + v * 0.83;
    const rim = u * u + v * v;
    if (towards > dark_from && rim > 0.42) return tone.dark;
    if (towards < -light_from && rim > 0.38) return tone.light;
    return tone.base;
  };
}

function snow_field() {
  const g = new PixelGrid(ART, ART);
  const sky = ['#cfe1f6', '#d8e7f9', '#e1edfb', '#e9f2fc'];
  for (let y = 0; y < ART; y++) {
    for (let x = 0; x < ART; x++) {
      // Sky in bands with a checker dither where two bands meet.
      const t = y / 7.5;
      let band = Math.min(sky.length - 1, Math.floor(t));
      if (t - band > 0.75 && (x + y) % 2 === 0) band = Math.min(sky.length - 1, band + 1);
      g.set(x, y, sky[band]);
    }
  }
  // Far ridge, pale so the hero stays in front.
  for (let x = 0; x < ART; x++) {
    const ridge = Math.round(30 - 5 * Math.exp(-(((x - 9) / 7) ** 2)) - 7 * Math.exp(-(((x - 39) / 8) ** 2)));
    for (let y = ridge; y < ART; y++) g.set(x, y, y <= ridge + 1 ? '#f3f8fe' : '#c6daf1');
  }
  // The slope the ombel rides: white snow with a blue-grey crest line.
  for (let x = 0; x < ART; x++) {
    const top = Math.round(35.4 + 1.2 * Math.sin(x / 7.5));
    for (let y = top; y < ART; y++) {
      let c = '#f7fbff';
      if (y === top) c = '#bcd3ec';
      else if (y === top + 1) c = '#e2edf9';
      else if ((x * 7 + y * 3) % 23 === 0) c = '#e6f0fb';
      g.set(x, y, c);
    }
  }
  // A few flakes and sparkles.
  for (const [x, y] of [[4, 4], [12, 9], [41, 3], [45, 12], [6, 17], [37, 19], [44, 24], [2, 27]]) {
    g.set(x, y, '#ffffff');
  }
  for (const [x, y] of [[8, 43], [40, 45], [30, 47]]) g.set(x, y, '#ffffff');
  // The hero's soft shadow on the snow.
  for (let x = 12; x <= 40; x++) {
    const y = 43;
    if (Math.abs(x - 26) < 13) g.set(x, y, '#d3e2f4');
  }
  return g;
}

function ombel_figure() {
  const g = new PixelGrid(ART, ART);
  // Tail, peeking out behind the body.
  g.ellipse(15.2, 34, 3, 2.4, shaded({ base: TAIL, dark: '#543419', light: '#80552f' }));
  // Scarf tail, fluttering back in the wind (drawn before the body so it tucks behind).
  const tail = [[17, 23], [15, 22], [13, 22], [11, 21], [9, 21], [7, 20], [6, 20]];
  tail.forEach(([x, y], i) => {
    g.set(x, y, i % 3 === 1 ? SCARF.light : SCARF.base);
    g.set(x, y + 1, i % 3 === 1 ? SCARF.base : SCARF.dark);
    g.set(x + 1, y, SCARF.base);
    g.set(x + 1, y + 1, SCARF.dark);
  });
  g.set(5, 20, SCARF.light);  // fringe
  g.set(4, 21, SCARF.base);
  g.set(5, 22, SCARF.base);
  // Body and belly.
  g.ellipse(24.5, 29.5, 8.6, 7.8, shaded(FUR));
  g.ellipse(26, 31.2, 4.8, 4.9, shaded(BELLY, 0.45, 0.9));
  // Paws holding the poles.
  // Paws holding the poles, each with a dark rim so it reads against the body.
  const paw = { base: '#8a5a33', dark: '#6a4326', light: '#a77646' };
  for (const [x, y] of [[17.4, 30.4], [33.2, 29.6]]) {
    g.ellipse(x, y, 3, 2.9, '#3b2415');
    g.ellipse(x, y, 2.1, 2, shaded(paw));
  }
  // Head, ears, face.
  g.ellipse(19.4, 10.6, 2.8, 2.8, FUR.base);
  g.ellipse(31.4, 10.6, 2.8, 2.8, FUR.dark);
  g.ellipse(19.6, 10.8, 1.4, 1.4, BELLY.dark);
  g.ellipse(31.2, 10.8, 1.4, 1.4, BELLY.dark);
  g.ellipse(25.5, 17, 8.8, 7.4, shaded(FUR, 0.55, 0.6));
  g.ellipse(26.2, 20.2, 4.4, 2.7, shaded(BELLY, 0.5, 0.9));
  g.rect(25, 18, 3, 2, '#111111');  // nose
  g.set(25, 18, '#4a4a52');         // its shine
  g.set(26, 21, '#3a2414');         // mouth
  g.rect(21, 15, 2, 2, '#111111');  // eyes
  g.rect(29, 15, 2, 2, '#111111');
  g.set(21, 15, '#ffffff');
  g.set(29, 15, '#ffffff');
  g.set(19, 19, '#e2908a');         // cheeks
  g.set(32, 19, '#e2908a');
  // Scarf round the neck, knot on the windward side.
  for (let x = 17; x <= 34; x++) {
    g.set(x, 23, x % 4 === 0 ? SCARF.base : SCARF.light);
    g.set(x, 24, SCARF.base);
    g.set(x, 25, x % 4 === 2 ? SCARF.base : SCARF.dark);
  }
  g.rect(18, 25, 3, 2, SCARF.base);
  g.set(18, 26, SCARF.dark);
  g.set(20, 26, SCARF.dark);
  g.set(19, 27, SCARF.dark);
  // Legs down to the skis.
  g.rect(21, 36, 3, 2, '#222233');
  g.rect(27, 36, 3, 6, '#222233');
  g.set(21, 36, '#34344a');
  g.set(27, 36, '#34344a');
  return g;
}

function ski_gear(g) {
  // Poles, from the paws back down to the snow, each with a basket.
  g.line(16, 33, 12, 41, '#596070');
  g.line(35, 32, 38, 39, '#596070');
  g.rect(11, 42, 3, 1, '#2b2f3a');
  g.rect(37, 40, 3, 1, '#2b2f3a');
  // Two skis along the slope, red, tips curled up at the front.
  const ski = (x0, x1, y_at) => {
    for (let x = x0; x <= x1; x++) {
      const y = y_at(x);
      g.set(x, y, '#d62828');
      g.set(x, y + 1, '#8e1a1a');
    }
    g.set(x1 + 1, y_at(x1) - 1, '#d62828');
    g.set(x1 + 1, y_at(x1), '#8e1a1a');
    g.set(x1 + 2, y_at(x1) - 2, '#f07a7a');
    g.set(x1 + 2, y_at(x1) - 1, '#8e1a1a');
  };
  const back = () => 38;
  const front = () => 41;
  ski(10, 36, back);
  ski(14, 41, front);
  // Highlights along the top of the front ski.
  for (const x of [17, 18, 19, 31, 32]) g.set(x, front(x), '#f07a7a');
}

function draw_ombel() {
  const figure = ombel_figure();
  figure.outline((c) => darken(c, 0.38));
  const art = figure.over(snow_field());
  ski_gear(art);
  return art;
}

// Scales the art to `size` pixels: `scale` pixels a cell, centred; the margin
// repeats the edge cells, so the field reaches every pixel.
function render_grid(art, size, scale) {
  const rgba = Buffer.alloc(size * size * 4);
  const margin = Math.floor((size - art.width * scale) / 2);
  for (let y = 0; y < size; y++) {
    const cy = Math.max(0, Math.min(art.height - 1, Math.floor((y - margin) / scale)));
    for (let x = 0; x < size; x++) {
      const cx = Math.max(0, Math.min(art.width - 1, Math.floor((x - margin) / scale)));
      const [r, g, b] = hex(art.get(cx, cy));
      rgba.set([r, g, b, 255], (y * size + x) * 4);
    }
  }
  return rgba;
}

// ---------------------------------------------------------------- the cup

const TRAY = 512;
const SQUARE = { x0: 50, y0: 48, x1: 462, y1: 460, radius: 92 };
const SHADOW = { drop: 2, reach: 5.5, alpha: 0.3 };
const CUP_SCALE = 8;
const CUP_W = 38, CUP_H = 44;

// Distance from a point outside the rounded square to its edge (0 inside).
function square_distance(x, y) {
  const { x0, y0, x1, y1, radius: r } = SQUARE;
  const dx = Math.max(x0 + r - x, 0, x - (x1 - r));
  const dy = Math.max(y0 + r - y, 0, y - (y1 - r));
  return Math.max(0, Math.hypot(dx, dy) - r);
}

// A soft shadow just below the square, so its edge fades out over a few pixels.
function shadow_alpha(px, py) {
  const d = square_distance(px + 0.5, py + 0.5 - SHADOW.drop);
  if (d >= SHADOW.reach) return 0;
  const t = 1 - d / SHADOW.reach;
  return SHADOW.alpha * t * t;
}

// Fraction of a pixel's area inside the rounded square (4 by 4 samples).
function square_cover(px, py) {
  let hits = 0;
  for (let j = 0; j < 4; j++) {
    for (let i = 0; i < 4; i++) {
      const x = px + (i + 0.5) / 4, y = py + (j + 0.5) / 4;
      const { x0, y0, x1, y1, radius: r } = SQUARE;
      const cx = Math.max(x0 + r, Math.min(x1 - r, x));
      const cy = Math.max(y0 + r, Math.min(y1 - r, y));
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) ** 2 + (y - cy) ** 2 <= r * r) hits++;
    }
  }
  return hits / 16;
}

function draw_cup() {
  const g = new PixelGrid(CUP_W, CUP_H);
  const cup = { base: '#f6f1e8', dark: '#ddd3c3', light: '#ffffff' };
  const sleeve = { base: '#94602f', dark: '#6f4421', light: '#b57a42' };
  // Cup walls taper from 30 cells under the lid to 22 at the foot.
  const top = 11, foot = 42;
  const half = (y) => 15 - ((y - top) * 4) / (foot - top);
  for (let y = top; y <= foot; y++) {
    const h = half(y);
    const left = Math.round(19 - h), right = Math.round(19 + h) - 1;
    const in_sleeve = y >= 19 && y <= 33;
    const tone = in_sleeve ? sleeve : cup;
    for (let x = left; x <= right; x++) {
      let c = tone.base;
      if (x <= left + 1) c = tone.light;
      if (x >= right - 3) c = tone.dark;
      if (x === right - 5 && !in_sleeve) c = tone.dark;
      g.set(x, y, c);
    }
    if (in_sleeve && (y === 19 || y === 33)) for (let x = left; x <= right; x++) g.set(x, y, sleeve.dark);
  }
  g.rect(Math.round(19 - half(foot)), foot, Math.round(2 * half(foot)), 1, '#cbbfad');  // foot ring
  // A snowflake on the sleeve.
  g.stamp(15, 22, [
    '..#.#..',
    '...#...',
    '#.###.#',
    '.#####.',
    '#.###.#',
    '...#...',
    '..#.#..',
  ].map((r) => r.replace(/#/g, 'w')), { w: '#f3e3c8' });
  g.set(18, 25, '#ffffff');
  // The lid: a rim wider than the cup, a domed top and the sip slot.
  g.rect(2, 8, 34, 3, '#2b2d36');
  g.rect(2, 8, 34, 1, '#4a4d5c');
  g.rect(1, 9, 36, 1, '#2b2d36');
  g.rect(2, 10, 34, 1, '#1a1b22');
  g.rect(5, 5, 28, 3, '#33353f');
  g.rect(6, 4, 26, 1, '#4a4d5c');
  g.rect(5, 5, 3, 1, '#4a4d5c');
  g.rect(25, 5, 4, 1, '#16171d');  // sip slot
  g.rect(29, 6, 3, 2, '#23252d');
  // Steam curling up from the slot.
  g.stamp(21, 0, ['.s..s.', 's..s..', '.s..s.', '..s..s'].slice(0, 4), { s: '#b9c0cd' });
  g.outline((c) => (c === '#b9c0cd' ? null : darken(c, c === '#2b2d36' || c === '#33353f' ? 0.5 : 0.42)));
  return g;
}

function draw_tray() {
  const rgba = Buffer.alloc(TRAY * TRAY * 4);
  const cup = draw_cup();
  const cx0 = Math.round((TRAY - CUP_W * CUP_SCALE) / 2);
  const cy0 = Math.round((TRAY - CUP_H * CUP_SCALE) / 2) + 4;
  for (let y = 0; y < TRAY; y++) {
    for (let x = 0; x < TRAY; x++) {
      const cover = square_cover(x, y);
      const shade = cover < 1 ? shadow_alpha(x, y) : 0;
      const alpha = cover + shade * (1 - cover);
      if (alpha * 255 < 0.5) continue;  // fully transparent outside the square
      let colour = [255, 255, 255];
      const cell = cup.get(Math.floor((x - cx0) / CUP_SCALE), Math.floor((y - cy0) / CUP_SCALE));
      if (x >= cx0 && y >= cy0 && cell) colour = hex(cell);
      // A faint cool rim just inside the edge keeps the square visible on light panels.
      else if (cover === 1 && square_cover(x - 2, y - 2) + square_cover(x + 2, y + 2) < 2) colour = [226, 232, 240];
      // Square over shadow (slate blue-grey), premultiplied then unpremultiplied.
      const mix = (c, s) => Math.round((c * cover + s * shade * (1 - cover)) / alpha);
      const [r, g, b] = colour;
      rgba.set([mix(r, 40), mix(g, 52), mix(b, 72), Math.round(alpha * 255)], (y * TRAY + x) * 4);
    }
  }
  return rgba;
}

// ---------------------------------------------------------------- output

function main() {
  const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
  const ombel = draw_ombel();
  const outputs = [
    ['png/ombel-hollen_512.png', 512, render_grid(ombel, 512, 10)],
    ['dist/ombel_icon_8bit.png', 147, render_grid(ombel, 147, 3)],
    ['png/vorple_512.png', TRAY, draw_tray()],
  ];
  for (const [file, size, rgba] of outputs) {
    const target = path.join(root, file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, encode_png(size, size, rgba));
    console.log(`${file}: ${size}x${size}`);
  }
}

main();
