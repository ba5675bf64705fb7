// The drawing primitives every picture is made of: rectangles in units with
// the hero's fur remapped by character, and pixel lines.

// false: no remap; true husky, 2 fox, 3 rabbit.
let CAT = false;
const CATM = new Map([["#7a4e2d", "#2d323c"], ["#c9a37a", "#f2f2f4"], ["#6a4326", "#3b414d"]]);
const FOXM = new Map([["#7a4e2d", "#d9742a"], ["#c9a37a", "#f4ead8"], ["#6a4326", "#d9742a"]]);
const RABM = new Map([["#7a4e2d", "#8a8f98"], ["#c9a37a", "#d9dde3"], ["#6a4326", "#8a8f98"]]);
const STRIPE = ["#2f6fe0", "#2fa84f"];

function catOf(id) {
  if (id === "husky") return true;
  if (id === "fox") return 2;
  if (id === "rabbit") return 3;
  return false;
}

function catMap() {
  if (CAT === true) return CATM;
  if (CAT === 2) return FOXM;
  if (CAT === 3) return RABM;
  return null;
}

function R(x, y, w, h, col) {
  if (CAT !== false) {
    const m = catMap();
    const to = m && m.get(col);
    if (to) col = to;
  }
  cur.fillStyle = col;
  cur.fillRect(x, y, w, h);
}

// "stripe" paints the striped skis: two blue pixels, two green, and so on.
function L(x1, y1, x2, y2, col) {
  const n = Math.max(Math.abs(x2 - x1), Math.abs(y2 - y1), 1);
  for (let i = 0; i <= n; i++) {
    const c = col === "stripe" ? STRIPE[Math.floor(i / 2) % 2] : col;
    R(Math.round(x1 + ((x2 - x1) * i) / n), Math.round(y1 + ((y2 - y1) * i) / n), 1, 1, c);
  }
}
