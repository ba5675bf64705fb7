// View size: the interface scale, whole screen pixels per world unit, and
// the canvases sized to match.

let PIX = 2;
let U = 2;
let DPR = 1;
let FWD = 0;
let W = 0;
let H = 0;
let mctx = null;
let ctx = null;
let cur = null;
let OC = null;
let OXC = null;
// The window size the view was last made for.
let SIZED_FOR = "";

function resize() {
  const iw = window.innerWidth;
  const ih = window.innerHeight;
  SIZED_FOR = iw + "x" + ih;
  const root = document.documentElement.style;
  const z = Math.max(0.5, Math.min(1, iw / 900, ih / 720));
  const ug = Math.max(0.3, Math.min(z, (ih * 0.94) / 860));
  const dp = Math.min(2, Math.max(1, Math.round(window.devicePixelRatio || 1)));
  const sc = Math.max(1 / dp, Math.round((16 / 13) * ug * dp) / dp);
  root.setProperty("--uis", z.toFixed(3));
  root.setProperty("--uig", ug.toFixed(3));
  root.setProperty("--cbw", ((13 * sc) / ug).toFixed(3) + "px");

  DPR = dp;
  PIX = Math.max(2, Math.round(Math.min(iw, ih) / 230));
  U = PIX * DPR;
  FWD = Math.ceil(iw / PIX);
  W = NP === 2 ? Math.ceil(FWD / 2) : FWD;
  H = Math.ceil(ih / PIX);

  const c = document.getElementById("c");
  c.width = FWD * U;
  c.height = H * U;
  c.style.width = FWD * PIX + "px";
  c.style.height = H * PIX + "px";
  mctx = c.getContext("2d", WORLD_CANVAS);
  scaleCtx(mctx);
  ctx = mctx;
  cur = mctx;
  if (NP === 2 && !OC) {
    OC = [document.createElement("canvas"), document.createElement("canvas")];
    OXC = OC.map((o) => o.getContext("2d", WORLD_CANVAS));
  }
  if (OC) {
    OC.forEach((o, i) => {
      o.width = W * U;
      o.height = H * U;
      scaleCtx(OXC[i]);
    });
  }
}

// The world's canvases are drawn on the processor. Without a graphics card
// the web view's accelerated canvas runs on a software GL where every fill
// and stamp is a draw call and every canvas stamped is uploaded again: a
// frame took several times as long.
const WORLD_CANVAS = { willReadFrequently: true };

// An off-screen canvas for the caches the frames stamp; its context takes
// WORLD_CANVAS, as a stamp from an accelerated canvas is read back first.
function worldCanvas(w, h) {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

// A window shown after the page loaded can take its size without a resize
// event reaching the page: each frame checks.
function followWindowSize() {
  if (window.innerWidth + "x" + window.innerHeight !== SIZED_FOR) resize();
}

function scaleCtx(x) {
  if (!x) return;
  x.setTransform(U, 0, 0, U, 0, 0);
  x.imageSmoothingEnabled = false;
}
