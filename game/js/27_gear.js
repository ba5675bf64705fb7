// Gear: the catalogue with its unlock conditions, the wearing rules, what
// the drawing reads of the worn gear, and the Gear panel.

const SECRET_HOW = "Find the secret word";
// kind: scarf, belt, head (worn on the head, listed under Hat) or acc.
const SCARVES = [
  ["red", "Red Scarf", "legend", "Reach 10,000m", ["#d62828", "#9c1c1c"], "scarf"],
  ["blue", "Blue Scarf", "peak", "Reach 15,000m", ["#2f6fe0", "#1b3f9c"], "scarf"],
  ["gold", "Black and Gold Scarf", "gold", "Reach 25,000m", ["#1a1a1a", "#e0b020"], "scarf"],
  ["belt", "Black Belt", "", "", ["#111", "#3a3a42"], "belt"],
  ["redbelt", "Red Belt", "legend", "Reach 10,000m", ["#c8281f", "#f07a6a"], "belt"],
  ["bluebelt", "Blue Belt", "peak", "Reach 15,000m", ["#2a5fd0", "#7fa8f0"], "belt"],
  ["bgbelt", "Black and Gold Belt", "gold", "Reach 25,000m", ["#111", "#f2c230"], "belt"],
  ["snorkel", "Snorkel", "torpedo", "Crash into a boat", ["#1d6fb8", "#f2a81d"], "head"],
  ["skimask", "Ski Mask", "hundred", "Land a Triple Backflip", ["#222", "#ff9a2a"], "head", { mask: true }],
  ["prop", "Propeller Beanie", "", "", ["#2f6fe0", "#d62828"], "head"],
  ["cape", "Cape", "cape", SECRET_HOW, ["#c8281f", "#f2c230"], "acc", { hidden: true }],
  ["phones", "Headphones", "", "", ["#222", "#d62828"], "head"],
  ["bell", "Bell Collar", "bell", SECRET_HOW, ["#d62828", "#f2c230"], "acc", { hidden: true }],
  ["kippah", "Kippah", "kippah", SECRET_HOW, ["#1b3f9c", "#f2f2f4"], "head", { hidden: true }],
  ["moustache", "Fake Moustache", "hollen", "Reach 2,500m", ["#2b1b12", "#5a3a20"], "acc"],
  ["camera", "Camera", "", "", ["#2d323c", "#9ad0f0"], "acc"],
  ["monocle", "Monocle", "liftup", "Take the lift back up", ["#e0b020", "#fff3a0"], "acc"],
  ["medal", "Gold Medal", "far", "Reach 10,000m on Professional", ["#f2c230", "#c8281f"], "acc"],
  ["dogtags", "Dog Tags", "", "", ["#c9ccd4", "#888"], "acc"],
  ["earmuffs", "Earmuffs", "", "", ["#f0a0c0", "#444"], "head"],
  ["wings", "Angel Wings", "buried", "Get caught by the avalanche", ["#e4eaf6", "#aab8d8"], "acc"],
].map(([id, name, by, how, c, kind, more]) => Object.assign({ id, name, by, how, c, kind }, more || {}));

const HATACC = SCARVES.filter((a) => a.kind === "head").map((a) => a.id);

const BOARD_HOW = "Reach 35,000m";
const SKIS = [
  ["blue", "Blue Skis", "#2f6fe0"], ["green", "Green Skis", "#2fa84f"], ["orange", "Orange Skis", "#ee7a1f"],
  ["black", "Black Skis", "#1c1c28"], ["red", "Red Skis", "#d62828"], ["purple", "Purple Skis", "#8a43c9"],
  ["yellow", "Yellow Skis", "#f2c91d"], ["stripe", "Striped Skis", "stripe"],
  ["surf", "Blue Snowboard", "#2f6fe0", "boarders"], ["surf_green", "Green Snowboard", "#2fa84f", "boarders"],
  ["surf_orange", "Orange Snowboard", "#ee7a1f", "boarders"], ["surf_red", "Red Snowboard", "#d62828", "boarders"],
  ["surf_purple", "Purple Snowboard", "#8a43c9", "boarders"], ["surf_yellow", "Yellow Snowboard", "#f2c91d", "boarders"],
  ["surf_stripe", "Striped Snowboard", "stripe", "boarders"],
  ["surfcool", "Cool Snowboard", "cool", "whitefri", "Reach 100,000m on Professional"],
].map(([id, name, col, by, how]) => ({ id, name, col, by: by || "", how: how || (by ? BOARD_HOW : "") }));

const NBSP = "\u00a0";
const HATS = [
  ["none", "No Hat"], ["santa", "Santa Hat", "space", "Reach 50,000m"],
  ["jojo", "Jojo Hat", "style4", "Earn 50,000 points in one run"],
  ["cyborg", "Cyborg Hat", "vodi", "Kill 10 robots with a Chainsaw in one run"],
  ["crown", "Kings Crown", "mlegend", "Reach 100,000m"],
  ["beanieb", "Blue Beanie", "hollen", "Reach 2,500m"], ["beanier", "Red Beanie", "hollen", "Reach 2,500m"],
  ["beanieg", "Green Beanie", "hollen", "Reach 2,500m"],
  ["wizard", "Wizard" + NBSP + "Hat"], ["tophat", "Top" + NBSP + "Hat"],
  ["halo", "Halo", "buried", "Get caught by the avalanche"],
  ["cowboy", "Cowboy" + NBSP + "Hat", "maxdrunk", "Reach max Drunkenness"],
  ["cone", "Traffic Cone", "cone", SECRET_HOW], ["bucket", "Bucket", "ouch", "Crash for the first time"],
  ["chef", "Chef" + NBSP + "Hat", "second", "Finish a second sandwich"],
].map(([id, name, by, how]) => ({ id, name, by: by || "", how: how || "" }));

const WEAPONS = [
  ["none", "No Power"], ["beer", "Beer Can", "", "", "Hold mouse click to drink"],
  ["flame", "Fire Breath", "pyro", "Find the Ghost Pepper!", "Unlocked. Hold mouse click to breathe fire"],
  ["snow", "Rocks", "far", "Reach 10,000m on Professional", "Unlocked. Click to throw a rock"],
  ["saw", "Chainsaw", "smokey", "Burn 500 trees in one run", "Unlocked. Hold mouse click to chainsaw skiers"],
].map(([id, name, by, how, hint]) => ({ id, name, by: by || "", how: how || "", hint: hint || "" }));

const CHARS = ["ombel", "husky", "fox", "rabbit"];
const NO_SCARF = { id: "none", name: "No Scarf", by: "", how: "" };
const DEFAULT_NAMES = ["Blue Skis", "No Scarf", "No Hat", "No Power"];
const GEAR_TABS = ["Accessories", "Skis", "Hat", "Power"];

let GEAR_TAB = "Accessories";
let GEAR_SUB = "Skis";
let GEAR_P = 0;
let GEAR_HINT = "";

function okItem(it) {
  return !!it && (!it.by || unl(it.by));
}

function accOf(id) {
  return SCARVES.find((a) => a.id === id);
}

function skiOf(id) {
  return SKIS.find((k) => k.id === id);
}

function hatOf(id) {
  return HATS.find((h) => h.id === id);
}

function wpOf(id) {
  return WEAPONS.find((w) => w.id === id);
}

// Stored gear from older versions: a head item in the accessory slot moves
// up, a Beer Can accessory becomes the power.
function gearFix() {
  if (HATACC.includes(SCARF)) {
    if (HATX === "none") HATX = SCARF;
    SCARF = "none";
  }
  if (SCARF === "beer") {
    WP = "beer";
    SCARF = "none";
  }
}

function gearSaved() {
  if (cp === 0) saveProfile();
  renderScarves();
}

function setScarf(id) {
  if (id !== "none" && !okItem(accOf(id))) return;
  SCARF = id;
  if (id === "camera" && WP === "beer") WP = "none";
  gearSaved();
}

function setHatX(id) {
  if (id !== "none" && !okItem(accOf(id))) return;
  HATX = id;
  if (id !== "none") HAT = "none";
  gearSaved();
}

function setHat(id) {
  if (!okItem(hatOf(id))) return;
  HAT = id;
  if (id !== "none") HATX = "none";
  gearSaved();
}

function setSki(id) {
  if (!okItem(skiOf(id))) return;
  SKI = id;
  gearSaved();
}

function setWeapon(id) {
  if (!okItem(wpOf(id))) return;
  WP = id;
  if (id === "beer" && SCARF === "camera") SCARF = "none";
  gearSaved();
}

// What the drawing reads: only what is available is ever worn. The worn
// accessories come as their items (id and the two colours in c).
function scarfCol() {
  const a = accOf(SCARF);
  return okItem(a) && a.kind !== "head" ? a : null;
}

function hxCol() {
  const a = accOf(HATX);
  return okItem(a) && a.kind === "head" ? a : null;
}

function hatOn() {
  const h = hatOf(HAT);
  return okItem(h) ? HAT : "none";
}

function skiNow() {
  const k = skiOf(SKI);
  return okItem(k) ? k : SKIS[0];
}

function skiCol() {
  return skiNow().col;
}

function isSurf() {
  return skiNow().id.startsWith("surf");
}

function wpNow() {
  const w = wpOf(WP);
  return okItem(w) ? WP : "none";
}

// Runs fn with the player whose gear the panel edits swapped in.
function gearFor(fn) {
  return withP(NP === 2 ? GEAR_P : 0, fn);
}

function shortName(name) {
  if (name.startsWith("No ")) return name;
  return name.replace(/ (Skis|Scarf|Hat|Snowboard)$/, "");
}

function itemState(it) {
  if (DEFAULT_NAMES.includes(it.name)) return "Default";
  if (!it.by) return "Available";
  return unl(it.by) ? "Unlocked" : "Locked: " + it.how;
}

function byShort(a, b) {
  return shortName(a.name).localeCompare(shortName(b.name)) || a.name.localeCompare(b.name);
}

function lockedLast(list) {
  return list.filter(okItem).concat(list.filter((x) => !okItem(x)));
}

function visible(a) {
  return !a.hidden || okItem(a);
}

// The tiles of a tab: [item, worn, choose].
function gearTiles(tab, sub) {
  if (tab === "Accessories") {
    const accs = SCARVES.filter((a) => a.kind !== "head" && visible(a)).sort(byShort);
    return [NO_SCARF].concat(lockedLast(accs)).map((a) => [a, SCARF === a.id, () => setScarf(a.id)]);
  }
  if (tab === "Skis") {
    const all = SKIS.filter((k) => sub === undefined || (sub === "Snowboards") === k.id.startsWith("surf"));
    return lockedLast(all.slice().sort(byShort)).map((k) => [k, SKI === k.id, () => setSki(k.id)]);
  }
  if (tab === "Hat") {
    const heads = SCARVES.filter((a) => a.kind === "head" && visible(a))
      .map((a) => [a, HATX === a.id, () => setHatX(a.id)]);
    const hats = HATS.filter((h) => h.id !== "none").map((h) => [h, HAT === h.id, () => setHat(h.id)]);
    const rest = heads.concat(hats).sort((x, y) => byShort(x[0], y[0]));
    const none = [HATS[0], HAT === "none" && HATX === "none", () => {
      setHat("none");
      setHatX("none");
    }];
    return [none].concat(rest.filter((t) => okItem(t[0])), rest.filter((t) => !okItem(t[0])));
  }
  return WEAPONS.map((w) => [w, WP === w.id, () => setWeapon(w.id)]);
}

function tileState(it) {
  const st = itemState(it);
  return st.startsWith("Locked") || !it.hint ? st : it.hint;
}

function tileLabel(it) {
  if (it.id === "surfcool" && !okItem(it)) return "Secret";
  return shortName(it.name);
}

function gearSummary() {
  const a = scarfCol();
  const acc = a ? a.name : "No scarf";
  let t = acc.charAt(0).toUpperCase() + acc.slice(1).toLowerCase();
  t += ", " + skiNow().name.toLowerCase();
  if (hatOn() !== "none") t += ", " + hatOf(HAT).name.toLowerCase();
  if (hxCol()) t += ", " + accOf(HATX).name.toLowerCase();
  if (flameOk()) t += ", fire breath";
  return t;
}

function gearCount() {
  const tiles = GEAR_TABS.flatMap((t) => gearTiles(t));
  return tiles.filter((x) => okItem(x[0])).length + " of " + tiles.length + " unlocked";
}

function capital(t) {
  return t.charAt(0).toUpperCase() + t.slice(1);
}

function nextChar(c) {
  const order = ["ombel", "husky"].concat(unl("dingo") ? ["fox"] : [], unl("wabbit") ? ["rabbit"] : []);
  const i = order.indexOf(c);
  return order[(i + 1) % order.length];
}

function charClick() {
  gearFor(() => {
    CHAR = nextChar(CHAR);
    if (cp === 0) saveProfile();
  });
  if (GEAR_P === 0 || NP === 1) {
    if (CHAR === "husky") unlock("goodboi");
  }
  renderScarves();
}

function gearTab(tab) {
  GEAR_TAB = tab;
  GEAR_HINT = "";
  renderScarves();
}

function gearSub(sub) {
  GEAR_SUB = sub;
  GEAR_HINT = "";
  renderScarves();
}

// Opening the panel shows the boards when one is worn.
function openGear() {
  GEAR_HINT = "";
  gearFor(() => {
    GEAR_SUB = isSurf() ? "Snowboards" : "Skis";
  });
  renderScarves();
}

function renderScarves() {
  const grid = document.getElementById("gtl");
  if (!grid) return;
  gearFor(() => {
    gearFix();
    renderGearLeft();
    renderGearTabs();
    renderGearTiles(grid);
  });
}

function renderGearLeft() {
  setText("gwho", "Select what your " + CHAR + " wears.");
  const ch = document.getElementById("gch");
  if (ch) {
    ch.textContent = "Character: " + capital(CHAR);
    ch.title = unl("dingo") ? "" : "Find the fox to unlock the fox model";
  }
  showEl("gpw", NP === 2);
  for (const [id, i] of [["gp1", 0], ["gp2", 1]]) {
    const b = document.getElementById(id);
    if (b) b.classList.toggle("sel", GEAR_P === i);
  }
  setText("gsum", gearSummary());
  setText("gcnt", gearCount());
  const cv = document.getElementById("scv");
  if (cv) ombelPrev(cv, scarfCol(), skiCol(), hatOn());
}

function renderGearTabs() {
  const tabs = document.getElementById("gtabs");
  if (tabs && !tabs.children.length) {
    for (const t of GEAR_TABS) tabs.appendChild(el("button", { type: "button", text: t, on: { click: () => gearTab(t) } }));
  }
  for (const b of tabs ? tabs.children : []) b.classList.toggle("sel", b.textContent === GEAR_TAB);
  const sub = document.getElementById("gsub");
  if (!sub) return;
  if (!sub.children.length) {
    for (const t of ["Skis", "Snowboards"]) sub.appendChild(el("button", { type: "button", text: t, on: { click: () => gearSub(t) } }));
  }
  sub.hidden = GEAR_TAB !== "Skis";
  for (const b of sub.children) b.classList.toggle("sel", b.textContent === GEAR_SUB);
}

function renderGearTiles(grid) {
  grid.replaceChildren();
  for (const [it, worn, choose] of gearTiles(GEAR_TAB, GEAR_TAB === "Skis" ? GEAR_SUB : undefined)) {
    const ok = okItem(it);
    const state = tileState(it);
    const b = el("button", { type: "button", className: "tile" + (ok ? "" : " lock") + (worn ? " worn" : "") }, [
      el("span", { className: "cb" }),
      el("span", { className: "tl", text: tileLabel(it) }),
      ok ? null : el("span", { className: "tk", text: "Locked" }),
    ]);
    b.dataset.id = it.id;
    b.title = it.name + " \u2014 " + state;
    if (worn) b.setAttribute("aria-pressed", "true");
    const hint = () => {
      GEAR_HINT = it.name + " \u2014 " + state;
      setText("ghint", GEAR_HINT);
    };
    b.addEventListener("mouseenter", hint);
    b.addEventListener("focus", hint);
    b.addEventListener("click", () => {
      hint();
      if (ok) gearFor(choose);
    });
    grid.appendChild(b);
  }
  setText("ghint", GEAR_HINT || "Hover or tap an item to see how to unlock it.");
}

function gearPlayer(i) {
  GEAR_P = NP === 2 && i === 1 ? 1 : 0;
  openGear();
}
