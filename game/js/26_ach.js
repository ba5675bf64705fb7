// Achievements: the table, when each is awarded, the toasts that announce
// them and the Achievements panel.

const ACH = [
  ["hollen", "Bronze Medal", "Reach 2,500m (unlocks the beanies & fake moustache)"],
  ["legend", "Silver Medal", "Reach 10,000m (unlocks a red scarf & belt)"],
  ["peak", "Gold Medal", "Reach 15,000m (unlocks a blue scarf & belt)"],
  ["gold", "Platinum Medal", "Reach 25,000m (unlocks a black and gold scarf & belt)"],
  ["boarders", "Board Meeting", "Reach 35,000m (unlocks snowboards)"],
  ["space", "Base Camp", "Reach 50,000m (unlocks a santa hat)"],
  ["mlegend", "Sea Level", "Reach 100,000m (unlocks the kings crown)"],
  ["far", "Avalanche Survivor", "Reach 10,000m on Professional (unlocks rocks)"],
  ["whitefri", "Gran Poz Survivor", "Reach 100,000m on Professional (secret unlock)"],
  ["close", "Aaaaaaahhh", "Stay right in front of the avalanche for 5 seconds"],
  ["buried", "Buried Alive", "Get caught by the avalanche (unlocks the halo & angel wings)"],
  ["style", "Stylish", "Earn 2,500 points in one run"],
  ["style2", "Crowd Pleaser", "Earn 5,000 points in one run"],
  ["style3", "Showstopper", "Earn 20,000 points in one run"],
  ["style4", "Jojo Pose", "Earn 50,000 points in one run (unlocks a jojo hat)"],
  ["air", "Air Time", "Launch off a ramp"],
  ["flip", "Trickster", "Land 10 ramp tricks in one run"],
  ["hat", "Hat Trick", "Land the same trick 3 times in a row"],
  ["combo", "Show-off", "Land 10 tricks in one run"],
  ["hundred", "1 in 100", "Land a Triple Backflip (unlocks the ski mask)"],
  ["ball", "Cannonball!", "Land 20 Cannonballs"],
  ["super", "Super Ombel", "Land 20 Supermen"],
  ["wined", "Wined and Dined", "Land 10 Corkscrews"],
  ["wabbit", "Wabbit Season", "Hit 25 bumps (unlocks the rabbit model)"],
  ["ouch", "Concussion", "Crash for the first time (unlocks the bucket hat)"],
  ["tree", "Tree Hugger", "Crash into 10 trees"],
  ["rock", "Stoned", "Crash into 10 rocks"],
  ["hop", "Bunny Hops", "Hop 10 times in one run"],
  ["goat", "Mountain Goat", "Climb uphill 30m in one run"],
  ["speed", "Terminal Velocity", "Hit 60m/s and hold it for 3 seconds"],
  ["pyro", "Pyromaniac", "Eat a Ghost Pepper (unlocks fire breath)"],
  ["chef", "Fourth-Degree Burn", "Set 4 people on fire"],
  ["smokey", "Smokey's Nemesis", "Burn 500 trees in one run (unlocks a chainsaw)"],
  ["birds5", "8 Piece, Extra Crispy", "Set 8 birds on fire in one run"],
  ["robo", "T-800", "Kill 10 people with a Chainsaw"],
  ["vodi", "Vodi Vovoza", "Kill 10 robots with a Chainsaw in one run (unlocks a cyborg hat)"],
  ["liftup", "Ombel Accessible", "Take the lift back up (unlocks the monocle)"],
  ["lift3", "Frequent Flyer", "Take the lift 3 times in one run"],
  ["fragrider", "Frag Out", "Hit a skier on the ski lift with a frag"],
  ["heliboom", "FAA Violation", "Blow up a helicopter"],
  ["rotorbust", "Rotor Wrecker", "Blow up 5 helicopters in one run"],
  ["dronebust", "Swatted Down", "Blow up 5 drones in one run"],
  ["snack", "Snack Break!", "Stop and have a snack"],
  ["second", "Second Breakfast", "Finish a second sandwich (unlocks the chef hat)"],
  ["fren", "Fren", "Play with a Friend"],
  ["worldwide", "Globetrotter", "Select every flag at least once"],
  ["goodboi", "Good Boi", "Change yourself into a dog"],
  ["dingo", "Dingo?", "Find the fox (unlocks the fox model)"],
  ["summoner", "Summoner", "Unlock an item with a secret word"],
  ["fivepm", "It's Five O'Clock Somewhere", "Finished the 6 pack"],
  ["drunkcombo", "Parole Violation", "Land a combo while drunk"],
  ["maxdrunk", "Yeehaw", "Reach max Drunkenness (unlocks the cowboy hat)"],
  ["torpedo", "Torpedo", "Crash into a boat (unlocks the snorkel)"],
].map(([id, t, d]) => ({ id, t, d }));

const ACHSEC = {
  hollen: "Distance", far: "Avalanche (Professional)", style: "Style points", air: "Ramps and tricks",
  ouch: "Crashes and movement", pyro: "Fire", robo: "Chainsaw", liftup: "Ski lift and explosives",
  snack: "Everything else",
};

// Distances in metres; the Professional ones read the run's difficulty.
const ACH_DIST = [["hollen", 2500], ["legend", 10000], ["peak", 15000], ["gold", 25000],
  ["boarders", 35000], ["space", 50000], ["mlegend", 100000]];
const ACH_PRO = [["far", 10000], ["whitefri", 100000]];
const ACH_STYLE = [["style", 2500], ["style2", 5000], ["style3", 20000], ["style4", 50000]];
// Counted on the profile, shown as progress while locked.
const ACH_GOALS = { tree: ["trees", 10], rock: ["rocks", 10], wined: ["cork", 10], ball: ["cannon", 20], super: ["super", 20] };
const ACH_2P = ["fren", "goodboi", "summoner"];
const ACH_NOT_RUN = ["fren", "summoner"];
const ACH_SECOND = {
  legend: ["Red Scarf earned", "Select it under Gear"],
  peak: ["Blue Scarf earned", "Select it under Gear"],
  gold: ["Black and Gold Scarf earned", "Select it under Gear"],
  smokey: ["Chainsaw earned", "Select it under Gear"],
  pyro: ["Fire Breath earned", "Hold the mouse button to breathe fire. Select it under Gear"],
  space: ["Santa Hat earned", "Select it under Gear"],
  whitefri: ["Cool Snowboard earned", "Select it under Gear"],
  boarders: ["Snowboards earned", "Select one under Gear"],
  mlegend: ["Kings Crown earned", "Select it under Gear"],
  wabbit: ["Rabbit model earned", "Pick it with the Character button under Gear"],
  dingo: ["Fox model earned", "Pick it with the Character button under Gear"],
  far: ["Rocks earned", "Click to throw one. Select it under Gear"],
  style4: ["Jojo Hat earned", "Select it under Gear"],
  vodi: ["Cyborg Hat earned", "Select it under Gear"],
};
const TOAST_SECS = 3.2;
const TOAST_BOTTOM = 52;
const TOAST_GAP = 8;
const SPEED_HOLD_MS = 59.95;
const CLOSE_NEAR = 40;
const CLOSE_FAR = 60;

const TOASTS = [];
let TOAST_ON = false;
let TOAST_T = 0;
let TOAST_BOT = "";

function achOf(id) {
  return ACH.find((a) => a.id === id);
}

// What each award puts on.
function achWear(id) {
  if (id === "legend" && SCARF === "none") SCARF = "red";
  else if (id === "peak") SCARF = "blue";
  else if (id === "gold") SCARF = "gold";
  else if (id === "pyro") WP = "flame";
  else if (id === "space") HAT = "santa";
  else if (id === "whitefri") SKI = "surfcool";
  else if (id === "boarders") SKI = "surf";
  else if (id === "mlegend") HAT = "crown";
  else if (id === "far") WP = "snow";
  else if (id === "style4") HAT = "jojo";
  else if (id === "vodi") HAT = "cyborg";
  else return;
  // A hat put on takes the head accessory off, as choosing it would.
  if (id === "space" || id === "mlegend" || id === "style4" || id === "vodi") HATX = "none";
}

function unlock(id) {
  if ((NP === 2 || cp !== 0) && !ACH_2P.includes(id)) return;
  const a = achOf(id);
  if (!a || GOT[id]) return;
  GOT[id] = 1;
  const r = rec(0);
  // The avalanche's award comes from the run end, after the mode is "over".
  const live = r.mode === "play" || r.mode === "crashing" || (id === "buried" && r.mode === "over");
  if (live && !ACH_NOT_RUN.includes(id)) {
    if (!Array.isArray(r.achRun)) r.achRun = [];
    r.achRun.push(a.t);
  }
  toast("Achievement unlocked: " + a.t, a.d);
  const two = ACH_SECOND[id];
  if (two) {
    toast(two[0], two[1]);
    achWear(id);
  }
  saveProfile();
  sfx("ach");
  if (!TOAST_ON) nextToast();
  renderAch();
  renderScarves();
}

function toast(title, text) {
  TOASTS.push(title + " \u2014 " + text);
}

function nextToast() {
  clearTimeout(TOAST_T);
  const e = document.getElementById("toast");
  const t = TOASTS.shift();
  if (t === undefined) {
    TOAST_ON = false;
    if (e) e.hidden = true;
    return;
  }
  TOAST_ON = true;
  if (e) {
    e.textContent = t;
    e.hidden = false;
    toastAvoid();
  }
  TOAST_T = setTimeout(nextToast, TOAST_SECS * 1000);
}

// The toast sits at its own height, or 8 px above the highest message line
// it would cover; written only when that changes.
function toastAvoid() {
  const e = document.getElementById("toast");
  if (!e || e.hidden) return;
  const ih = window.innerHeight;
  const r0 = e.getBoundingClientRect();
  const lines = ["msg", "msg2", "p2msg", "p2msg2"].map(rectOf).filter(Boolean);
  let bottom = TOAST_BOTTOM;
  for (let i = 0; i < 4; i++) {
    const r = box(r0.left, ih - bottom - r0.height, r0.width, r0.height);
    const hit = lines.filter((b) => overlaps(r, b));
    if (!hit.length) break;
    const top = Math.min(...hit.map((b) => b.top));
    bottom = Math.round(ih - top + TOAST_GAP);
  }
  const v = bottom === TOAST_BOTTOM ? "" : bottom + "px";
  if (v !== TOAST_BOT) {
    TOAST_BOT = v;
    e.style.bottom = v;
  }
}

// Every step of a live run, for the swapped-in player.
function checkAch(dt) {
  s.topV = Math.max(s.topV || 0, s.v || 0);
  if ((s.z || 0) > 0) s.airT = (s.airT || 0) + dt;
  const y = s.y;
  for (const [id, m] of ACH_DIST) if (y >= m * M) unlock(id);
  if (s.diff === "pro") for (const [id, m] of ACH_PRO) if (y >= m * M) unlock(id);
  const turboStart = s.turbo && s.t < 3.2;
  s.spdT = s.v >= SPEED_HOLD_MS * M && !turboStart ? (s.spdT || 0) + dt : 0;
  if (s.spdT >= 3) unlock("speed");
  for (const [id, p] of ACH_STYLE) if ((s.style || 0) >= p) unlock(id);
  if ((s.hops || 0) >= 10) unlock("hop");
  if ((s.climbed || 0) >= 30 * M) unlock("goat");
  closeStep(dt);
  statAch();
}

// Time spent right in front of the avalanche; kept while a little further
// ahead, gone once well clear.
function closeStep(dt) {
  if (!s.av || typeof s.av.y !== "number") return;
  const gap = s.y - s.av.y;
  if (gap < CLOSE_NEAR) s.closeT = (s.closeT || 0) + dt;
  else if (gap >= CLOSE_FAR) s.closeT = 0;
  if ((s.closeT || 0) >= 5) unlock("close");
}

// Profile counts that grew while an award could not be given (two players)
// are caught up here, at or above their goal.
function statAch() {
  for (const id of Object.keys(ACH_GOALS)) {
    const [k, goal] = ACH_GOALS[id];
    if ((STAT[k] || 0) >= goal) unlock(id);
  }
  if ((STAT.cooked || 0) >= 4) unlock("chef");
  if (STAT.flags && FLAGS.every((f) => STAT.flags[f.id])) unlock("worldwide");
}

function trickDone(name) {
  if (SCARF === "camera") CAM_FLASH = performance.now();
  s.sameN = s.lastTrick === name ? (s.sameN || 1) + 1 : 1;
  s.lastTrick = name;
  if (s.sameN >= 3) unlock("hat");
  if (name === "Triple Backflip") unlock("hundred");
  if (NP === 2) return;
  STAT.tricks = (STAT.tricks || 0) + 1;
  if (name === "Cannonball") STAT.cannon = (STAT.cannon || 0) + 1;
  if (name === "Superman") STAT.super = (STAT.super || 0) + 1;
  if (name === "Corkscrew") STAT.cork = (STAT.cork || 0) + 1;
  saveProfile();
  if ((s.tricks || 0) >= 10) unlock("flip");
  statAch();
}

function achCount() {
  return ACH.filter((a) => GOT[a.id]).length;
}

function achProgress(id) {
  const g = ACH_GOALS[id];
  if (!g || GOT[id]) return "";
  return " (" + Math.min(g[1], STAT[g[0]] || 0) + "/" + g[1] + ")";
}

function renderAch() {
  const list = document.getElementById("achl");
  if (!list) return;
  const who = PNAME ? " for " + PNAME : " (enter a name to track achievements)";
  setText("achc", achCount() + " of " + ACH.length + " unlocked" + who);
  list.replaceChildren();
  for (const a of ACH) {
    if (ACHSEC[a.id]) list.appendChild(el("h3", { className: "asec", text: ACHSEC[a.id] }));
    const got = !!GOT[a.id];
    list.appendChild(el("div", { className: "arow" + (got ? " got" : "") }, [
      el("span", { className: "astar", text: got ? "\u2605" : "\u2606" }),
      el("div", { className: "atxt" }, [
        el("b", { text: a.t }),
        el("span", { text: " " + a.d + achProgress(a.id) }),
      ]),
    ]));
  }
}

// Achievements, statistics and worn gear go; secret-word unlocks,
// character, flag and birthday stay.
function resetAch() {
  GOT = dict();
  STAT = statDefaults();
  SCARF = "none";
  HATX = "none";
  SKI = "blue";
  HAT = "none";
  WP = "none";
  saveProfile();
  renderAch();
  renderScarves();
  hudNow();
}

setInterval(toastAvoid, 80);
