// The world seed: the integer hash every obstacle, lane and rider comes
// from, and the three world modes that pick its seed. All arithmetic here
// is 32-bit integer arithmetic so that every engine builds the same slope.

const XLIM = 7500 * M;
const XMAX = XLIM - 10;
const XSAFE = XLIM - 50;

// World parameters, set only by applyWorld.
let SD = 0;
let SXA = 0;
let SP1 = 0;
let SP2 = 0;
// Whether applyWorld has run since load.
let WORLD_SET = false;

// Value in [0, 1). Inputs are taken as 32-bit integers; Math.imul keeps the
// products exact where a float multiply would round.
function hash(a, b, c) {
  let h = (Math.imul(a | 0, 374761393) + Math.imul(b | 0, 668265263) + Math.imul(c | 0, 1274126177)) | 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

// 32-bit FNV-1a over the characters (the first code unit of each), signed.
function strSeed(text) {
  let h = 2166136261 | 0;
  for (const ch of String(text)) h = Math.imul(h ^ ch.charCodeAt(0), 16777619);
  return h | 0;
}

function dayKey() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, "0");
  return d.getFullYear() + "-" + p(d.getMonth() + 1) + "-" + p(d.getDate());
}

function customKey() {
  const k = String(WORLD.custom == null ? "" : WORLD.custom).trim().toLowerCase();
  return k || "1";
}

function worldKey() {
  if (WORLD.mode === "daily") return "Daily " + dayKey();
  if (WORLD.mode === "custom") return "Seed " + customKey();
  return "";
}

function showDate(text) {
  return String(text).replace(/(\d{4})-(\d{2})-(\d{2})/g, "$2/$3/$1");
}

function seedDiff(key) {
  return hash(strSeed("diff-" + key), 7, 9) < 0.5 ? "normal" : "pro";
}

// The parameters WORLD asks for, without touching the applied ones.
function worldParams() {
  if (WORLD.mode !== "daily" && WORLD.mode !== "custom") return { sd: 0, sxa: 0, sp1: 0, sp2: 0 };
  let sd = strSeed(WORLD.mode === "daily" ? "daily-" + dayKey() : "seed-" + customKey());
  if (sd === 0) sd = 1;
  return { sd, sxa: 1, sp1: hash(sd, 11, 5) * 6.2832, sp2: hash(sd, 12, 5) * 6.2832 };
}

function applyWorld() {
  WORLD_SET = true;
  const p = worldParams();
  const same = p.sd === SD && p.sxa === SXA && p.sp1 === SP1 && p.sp2 === SP2;
  if (same && LIFT.xs.length) return;
  SD = p.sd;
  SXA = p.sxa;
  SP1 = p.sp1;
  SP2 = p.sp2;
  planReset();
  buildLift();
}

function storeWorld() {
  lsSet(KP + "world", JSON.stringify({ mode: WORLD.mode, custom: WORLD.custom }));
}

function runLive() {
  const busy = (m) => m === "play" || m === "crashing";
  return busy(rec(0).mode) || (NP === 2 && busy(rec(1).mode));
}

// After the world buttons or the seed field changed WORLD. A live run keeps
// its world and its difficulty; both follow at the next start.
function worldChanged() {
  storeWorld();
  const live = runLive();
  if (WORLD.mode === "custom") {
    const d = seedDiff(customKey());
    if (!live) {
      DIFF_PEND = null;
      setDiff(d);
    } else DIFF_PEND = d;
  }
  if (!live) applyWorld();
  updWorldUI();
}

// The stored world shows on the idle slope before the first start.
function worldOn() {
  if (!WORLD_SET) applyWorld();
}
