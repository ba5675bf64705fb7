// Profiles: who is skiing, and what each of them has earned and wears.

let PNAME = "";
let PK = "";
let GOT = dict();
let CODES = dict();
let STAT = statDefaults();
let SCARF = "none";
let HATX = "none";
let SKI = "blue";
let HAT = "none";
let CHAR = "ombel";
let WP = "none";
let FLAG = "none";
let BDAY = "";
let BHIDE = false;
let LEGACY_USED = false;
let PROF_LOADS = 0;

function statDefaults() {
  return { tricks: 0, cannon: 0, super: 0 };
}

function pkey(name) {
  return String(name == null ? "" : name).trim().toLowerCase();
}

// A name as every field yields it: trimmed, at most 24 characters.
function cutName(t) {
  return String(t == null ? "" : t).trim().slice(0, 24).trim();
}

function str(v) {
  return typeof v === "string" && v !== "" ? v : "";
}

function unl(id) {
  return !!(GOT[id] || CODES[id]);
}

function charOk(c) {
  return c === "husky" || (c === "rabbit" && unl("wabbit")) || (c === "fox" && unl("dingo"));
}

function skiFix(id) {
  const v = str(id) || "blue";
  if (Object.prototype.hasOwnProperty.call(OLD_SKIS, v)) return OLD_SKIS[v];
  return SKI_IDS.includes(v) ? v : "blue";
}

function flagOk(id) {
  return id === "none" || flagKnown(id);
}

function noProfiles() {
  return Object.keys(PROF).length === 0;
}

function loadProfile(name) {
  PNAME = String(name == null ? "" : name).trim();
  PK = pkey(PNAME);
  const firstLoad = PROF_LOADS++ === 0;
  let rec = PK ? PROF[PK] : undefined;
  const existed = isObj(rec);
  let adopted = false;
  if (!existed && PK && LEGACY && !LEGACY_USED && noProfiles()) {
    rec = { ach: LEGACY.ach, stat: LEGACY.stat, scarf: LEGACY.scarf };
    LEGACY_USED = true;
    adopted = true;
  }
  if (!isObj(rec)) rec = {};

  CODES = dict(rec.codes);
  GOT = dict(rec.ach);
  if (GOT.mlegend) GOT.boarders = 1;
  STAT = Object.assign(statDefaults(), isObj(rec.stat) ? rec.stat : {});
  if (isObj(STAT.flags)) STAT.flags = dict(STAT.flags);

  SCARF = str(rec.scarf) || (GOT.gold ? "gold" : GOT.peak ? "blue" : GOT.legend ? "red" : "none");
  SKI = skiFix(rec.ski);
  HAT = str(rec.hat) || (unl("space") ? "santa" : "none");
  HATX = str(rec.hatx) || "none";
  CHAR = charOk(rec.char) ? rec.char : "ombel";
  WP = str(rec.wp) || (unl("pyro") ? "flame" : "none");
  if (SCARF === "beer") {
    WP = "beer";
    SCARF = "none";
  }
  let flag = rec.flag;
  if (flag === undefined && firstLoad) flag = FLAG0;
  BDAY = bdayOk(rec.bday) ? rec.bday : "";
  BHIDE = rec.bhide === true;
  FLAG = flagOk(flag) ? flag : "none";
  lsSet(KP + "flag", FLAG);

  if (adopted || !existed) saveProfile();
  renderAch();
  renderScarves();
}

function profRecord() {
  return {
    ach: GOT, stat: STAT, scarf: SCARF, hatx: HATX, ski: SKI, hat: HAT, char: CHAR,
    wp: WP, flag: FLAG, bday: BDAY, bhide: BHIDE, codes: CODES,
  };
}

// Player 2 has no profile: nothing is saved while his state is swapped in.
function saveProfile() {
  if (!PK || cp !== 0) return;
  PROF[PK] = JSON.parse(JSON.stringify(profRecord()));
  storeProfiles();
}

// The current name takes a slot: its own, the first free one, or slot 1.
function profInit() {
  const name = cutName(NAME0) || DEFAULT_NAME;
  const k = pkey(name);
  let i = SLOTS.findIndex((n) => n && pkey(n) === k);
  if (i < 0) i = SLOTS.findIndex((n) => !n);
  if (i < 0) i = 0;
  SLOTS[i] = name;
  storeSlots();
  PNAME = name;
  PK = k;
}

function setName(name) {
  const f = document.getElementById("nm");
  if (f) f.value = name;
  lsSet(KP + "name", name);
}

function slotOk(text, ignore) {
  const n = cutName(text);
  if (!n) {
    profMsg("Type a name first.");
    return "";
  }
  const k = pkey(n);
  if (SLOTS.some((x, i) => i !== ignore && x && pkey(x) === k)) {
    profMsg("That name is already taken.");
    return "";
  }
  return n;
}

function pickProf(name) {
  if (LP()) {
    profMsg("Finish your run to switch profiles.");
    return;
  }
  saveProfile();
  setName(name);
  loadProfile(name);
  nameShown();
  renderProf();
}

function createProf(slot, text) {
  const n = slotOk(text, slot);
  if (!n) return;
  SLOTS[slot] = n;
  storeSlots();
  if (LP()) {
    renderProf();
    profMsg("Created. Switch after your run.");
    return;
  }
  pickProf(n);
}

function renameProf(slot, text) {
  if (LP()) {
    profMsg("Finish your run to rename.");
    return false;
  }
  const n = slotOk(text, slot);
  if (!n) return false;
  const old = SLOTS[slot];
  const ok = pkey(old);
  const nk = pkey(n);
  const active = !!old && ok === PK;
  if (active) saveProfile();
  if (ok && ok !== nk && isObj(PROF[ok])) {
    PROF[nk] = PROF[ok];
    delete PROF[ok];
    storeProfiles();
  }
  SLOTS[slot] = n;
  storeSlots();
  PROF_REN = -1;
  if (active) {
    setName(n);
    loadProfile(n);
    nameShown();
  }
  renderProf();
  return true;
}

function delProf(slot) {
  if (LP()) {
    profMsg("Finish your run to delete.");
    return;
  }
  if (SLOTS.filter(Boolean).length < 2 || !SLOTS[slot]) return;
  if (PROF_DEL !== slot) {
    PROF_DEL = slot;
    renderProf();
    return;
  }
  PROF_DEL = -1;
  const k = pkey(SLOTS[slot]);
  delete PROF[k];
  storeProfiles();
  SLOTS[slot] = "";
  storeSlots();
  if (k === PK) {
    // Forget the deleted profile first, then load the next one whole, so
    // nothing of the deleted one is ever saved under another name.
    PK = "";
    const next = SLOTS.find(Boolean);
    setName(next);
    loadProfile(next);
    nameShown();
  }
  renderProf();
}

function bdayOk(t) {
  if (typeof t !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(t)) return false;
  const [y, m, d] = t.split("-").map(Number);
  const dt = new Date(Date.UTC(y, m - 1, d));
  if (dt.getUTCFullYear() !== y || dt.getUTCMonth() !== m - 1 || dt.getUTCDate() !== d) return false;
  return t >= "1900-01-01" && t <= todayUTC();
}

function todayUTC() {
  return new Date().toISOString().slice(0, 10);
}

function isLeap(y) {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

function isBirthday() {
  if (!bdayOk(BDAY)) return false;
  const now = new Date();
  let m = Number(BDAY.slice(5, 7));
  let d = Number(BDAY.slice(8, 10));
  if (m === 2 && d === 29 && !isLeap(now.getFullYear())) d = 28;
  return now.getMonth() + 1 === m && now.getDate() === d;
}

// Worn gear as a list: accessory, skis, hat, power, character, head accessory.
function gGet() {
  return [SCARF, SKI, HAT, WP, CHAR, HATX];
}

function gSet(g) {
  const v = (i, d) => (Array.isArray(g) && typeof g[i] === "string" && g[i] ? g[i] : d);
  HATX = v(5, "none");
  SCARF = v(0, "none");
  SKI = v(1, "blue");
  HAT = v(2, "none");
  WP = v(3, "none");
  const c = v(4, "ombel");
  CHAR = charOk(c) ? c : "ombel";
}

function storeP2Gear() {
  lsSet(KP + "p2gear", JSON.stringify(P2G));
}
