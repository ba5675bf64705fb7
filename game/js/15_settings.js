// Stored settings and records, read once at load with their defaults. Each
// setter elsewhere writes its key the moment the value changes.

const DEFAULT_NAME = "Re. Razodovi";
// Names that earlier versions stored as placeholders: they mean "no name".
const UNSET_NAMES = ["Ombel", "Re. Razodovi", "Player"];
const WORLD_MODES = ["classic", "daily", "custom"];
const P2G_DEFAULT = ["none", "blue", "none", "none", "husky", "none"];

let NP = 1;
let WORLD = { mode: "classic", custom: "" };
let SB = dict();
let VF = 0.3;
let VS = 0.5;
let VM = 0.5;
let FIRST_RUN = false;
let NAME0 = "";
let HIP = { dist: 0, style: 0, name: "" };
let HIN = { dist: 0, style: 0, name: "" };
let HI = HIN;
let DIFF = "normal";
let DIFF_PEND = null;
let SKISND = true;
let TURBO = false;
let SWAY = true;
let FOG = false;
let RAIN = false;
let NIGHT = false;
let AUR = "auto";
let ROBOS = "robots";
let SMOOTH = false;
let THEME = "gnomeg";
let FLAG0 = "none";
let P2FLAG = "none";
let P2G = P2G_DEFAULT.slice();
let PROF = dict();
let SLOTS = ["", "", "", "", ""];
let LEGACY = null;

function readPlayers() {
  return lsGet(KP + "players") === "2" ? 2 : 1;
}

function readWorld() {
  const v = lsJSON(KP + "world");
  const w = Object.assign({ mode: "classic", custom: "" }, isObj(v) ? v : {});
  const mode = WORLD_MODES.includes(w.mode) ? w.mode : "classic";
  const custom = String(w.custom == null ? "" : w.custom).replace(/\D/g, "").slice(0, 24);
  return { mode, custom };
}

function readSeedBest() {
  const v = lsJSON(KP + "seedbest");
  const out = dict();
  if (!isObj(v)) return out;
  for (const k of Object.keys(v)) {
    const bar = k.indexOf("|");
    if (bar < 0 || !k.slice(bar + 1).startsWith("Daily") || !isObj(v[k])) continue;
    const e = v[k];
    out[k] = { dist: num0(e.dist), pts: num0(e.pts), name: typeof e.name === "string" ? e.name : "" };
  }
  return out;
}

function num0(v) {
  return typeof v === "number" && isFinite(v) && v > 0 ? v : 0;
}

function readVpos() {
  const t = lsGet(KP + "vpos");
  const n = t == null || t.trim() === "" ? NaN : Number(t);
  return Number.isInteger(n) && n >= 10 && n <= 90 ? n : 30;
}

function readVol(k) {
  const t = lsGet(k);
  const n = t == null || t.trim() === "" ? NaN : Number(t);
  return isFinite(n) ? Math.min(1, Math.max(0, n)) : 0.5;
}

function readFirstRun() {
  const noSlots = lsGet(KP + "slots") == null;
  const noName = lsGet(KP + "name") == null;
  return (noSlots && noName) || lsGet(KP + "welcome") === "1";
}

function readName() {
  const t = lsGet(KP + "name");
  if (t == null) return "";
  const k = pkey(t);
  return UNSET_NAMES.some((n) => pkey(n) === k) ? "" : t;
}

function readBest(k) {
  const v = lsJSON(k);
  if (!isObj(v)) return undefined;
  return { dist: num0(v.dist), style: num0(v.style), name: typeof v.name === "string" ? v.name : "" };
}

function readBests() {
  HIP = readBest(KP + "best") || { dist: 0, style: 0, name: "" };
  const t = lsGet(KP + "best-normal");
  const normal = t == null || t === "" ? readBest(KP + "best-beginner") : readBest(KP + "best-normal");
  HIN = normal || { dist: 0, style: 0, name: "" };
  DIFF = lsGet(KP + "diff2") === "pro" ? "pro" : "normal";
  HI = DIFF === "pro" ? HIP : HIN;
}

function readSettings() {
  SKISND = lsGet(KP + "skisnd") !== "off";
  TURBO = lsGet(KP + "turbo") === "on";
  SWAY = lsGet(KP + "sway") !== "off";
  FOG = lsGet(KP + "fog2") === "on";
  RAIN = lsGet(KP + "rain") === "on";
  NIGHT = lsGet(KP + "time") === "night";
  const a = lsGet(KP + "aurora");
  AUR = a === "on" || a === "off" ? a : "auto";
  const r = lsGet(KP + "robots");
  ROBOS = r === "humans" || r === "0" ? "humans" : r === "mix" ? "mix" : "robots";
  SMOOTH = lsGet(KP + "smooth") === "1";
}

function readFlag(k) {
  const v = lsGet(k);
  return v != null && flagKnown(v) ? v : "none";
}

function readProfiles() {
  const v = lsJSON(KP + "profiles");
  const out = dict();
  if (!isObj(v)) return out;
  for (const k of Object.keys(v)) if (isObj(v[k])) out[k] = v[k];
  return out;
}

function readLegacy() {
  const ach = lsJSON(KP + "achievements");
  const stat = lsJSON(KP + "stats");
  const scarf = lsGet(KP + "scarf");
  const has = (isObj(ach) && Object.keys(ach).length > 0) || (isObj(stat) && Object.keys(stat).length > 0) || !!scarf;
  if (!has) return null;
  return { ach: isObj(ach) ? ach : {}, stat: isObj(stat) ? stat : {}, scarf: scarf || "" };
}

function readP2Gear() {
  const v = lsJSON(KP + "p2gear");
  if (!Array.isArray(v) || v.length < 4 || v.length > 6) return P2G_DEFAULT.slice();
  const g = v.slice();
  if (g.length === 4) g.push("husky");
  if (g.length === 5) g.push("none");
  return g.map((x, i) => (typeof x === "string" && x ? x : P2G_DEFAULT[i]));
}

function readSlots() {
  const v = lsJSON(KP + "slots");
  const a = Array.isArray(v) ? v.slice(0, 5) : [];
  const out = a.map((x) => (typeof x === "string" ? cutName(x) : ""));
  while (out.length < 5) out.push("");
  return out;
}

function readThemeId() {
  const t = lsGet(KP + "theme");
  return THEME_IDS.includes(t) ? t : "gnomeg";
}

function storeSlots() {
  lsSet(KP + "slots", JSON.stringify(SLOTS));
}

function storeProfiles() {
  lsSet(KP + "profiles", JSON.stringify(PROF));
}
