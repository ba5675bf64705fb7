// Colours: the theme's snow colours read from the style sheet, mixing and
// shading of #rrggbb colours.

const SNOW0 = "#f4f8ff";
const TRAIL0 = "#b9cbe6";
const TONE_K = [-0.8, -0.45, 0, 0.3, 0.6];

let C = themeColours(SNOW0, TRAIL0);

function hexRGB(col) {
  return [parseInt(col.slice(1, 3), 16), parseInt(col.slice(3, 5), 16), parseInt(col.slice(5, 7), 16)];
}

function rgbHex(c) {
  let out = "#";
  for (const v of c) out += Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, "0");
  return out;
}

function mixc(a, b, t) {
  const A = hexRGB(a);
  const B = hexRGB(b);
  return rgbHex([0, 1, 2].map((i) => A[i] * (1 - t) + B[i] * t));
}

// Darkest, dark, the colour, light, lightest.
function tones(col) {
  const c = hexRGB(col);
  return TONE_K.map((k) => rgbHex(c.map((v) => (k < 0 ? v * (1 + k) : v + (255 - v) * k))));
}

function hsl2hex(h, sat, l) {
  const hue = ((h % 360) + 360) % 360;
  const a = sat * Math.min(l, 1 - l);
  const f = (n) => {
    const k = (n + hue / 30) % 12;
    return l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
  };
  return rgbHex([f(0), f(8), f(4)].map((v) => v * 255));
}

function themeColours(snow, trail) {
  return {
    snow,
    trail,
    band: mixc(snow, "#cfe0f5", 0.2),
    dash: mixc(snow, "#cfe0f5", 0.3),
    edgeG: mixc(snow, "#8fc9a0", 0.28),
    edgeB: mixc(snow, "#8fb2e6", 0.28),
    edgeK: mixc(snow, "#4d596b", 0.4),
    g1: mixc(snow, "#b9c7dc", 0.28),
    g2: mixc(snow, "#aab9d0", 0.36),
    g3: mixc(snow, "#7d8aa0", 0.6),
  };
}

function readTheme() {
  let snow = "";
  let trail = "";
  try {
    const cs = getComputedStyle(document.documentElement);
    snow = cs.getPropertyValue("--snow").trim();
    trail = cs.getPropertyValue("--trail").trim();
  } catch (e) {
    // no style to read: the defaults stand
  }
  C = themeColours(snow || SNOW0, trail || TRAIL0);
}

// The snow follows the system's light or dark scheme.
(function watchScheme() {
  try {
    const mq = window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)");
    if (mq && mq.addEventListener) mq.addEventListener("change", readTheme);
  } catch (e) {
    // without the query the theme is read once
  }
})();
