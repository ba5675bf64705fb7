// Pickups: invincibility boxes, the Ghost Pepper, frag boxes and chainsaw
// boxes. Each kind keeps one box in the world at a time (s.ivb, s.pep, s.grb,
// s.swb, each {x, y}) and the y of the next one (s.ivY, s.grY, s.swY).

const IV_SEC = 10;
const BOX_TRIES = 64;
const BOX_GAP = 26;
const BOX_TAKE = 9;
const PEPPER_M = 35000;
const GREN_EVERY_M = 2000;
const SAWBOX_EVERY_M = 10000;
// What each box keeps 26 units away from when it is placed.
const BOX_AVOID = { ivb: ["pep", "grb"], swb: ["pep", "grb", "ivb"], grb: ["pep"], pep: [] };

function INV() {
  return (s.inv || 0) > 0;
}

function ivGap() {
  return (5000 + 2500 * Math.random()) * M;
}

function say2Side(text, sec) {
  say2(text, sec, "side");
}

function sayLine2(text, sec) {
  say2(text, sec);
}

function boxClear(kind, x, y) {
  for (const other of BOX_AVOID[kind]) {
    const b = s[other];
    if (b && Math.abs(b.x - x) < BOX_GAP && Math.abs(b.y - y) < BOX_GAP) return false;
  }
  return !cellObs(x, y, 1).some((o) => Math.abs(o.x - x) < OHW(o) + 8 && Math.abs(o.y - y) < 14);
}

// The grid obstacles of the (2 r + 1) by (2 r + 1) cells around (x, y).
function cellObs(x, y, r) {
  const out = [];
  const cx = Math.floor(x / CX);
  const cy = Math.floor(y / CY);
  for (let j = cy - r; j <= cy + r; j++) {
    for (let i = cx - r; i <= cx + r; i++) {
      const o = obs(i, j);
      if (o) out.push(o);
    }
  }
  return out;
}

// The box's x for a box at y: random tries around the skier, else his x.
function boxX(kind, y) {
  const wide = kind === "grb" || kind === "swb";
  for (let n = 0; n < BOX_TRIES; n++) {
    const spread = wide ? 0.9 * W + 4 * n : 60 + 6 * n;
    const x = Math.max(-XSAFE, Math.min(XSAFE, s.x + (Math.random() - 0.5) * spread));
    if (boxClear(kind, x, y)) return x;
  }
  return s.x;
}

function boxDue(y) {
  return s.y >= y - 1.1 * H;
}

function placeBox(kind, y) {
  s[kind] = { x: boxX(kind, y), y };
}

// True when the skier takes the box; a box he is a screen height past is
// forgotten.
function boxReach(kind, fromLift) {
  const b = s[kind];
  if (!b) return false;
  if (s.y > b.y + H) {
    s[kind] = null;
    return false;
  }
  if (s.lift && !fromLift) return false;
  if (Math.abs(s.x - b.x) >= BOX_TAKE || Math.abs(s.y - b.y) >= BOX_TAKE) return false;
  s[kind] = null;
  return true;
}

function invStep(dt) {
  if (s.inv > 0) s.inv = Math.max(0, s.inv - dt);
  if (s.ivY == null) s.ivY = ivGap();
  if (!s.ivb && boxDue(s.ivY)) {
    placeBox("ivb", s.ivY);
    s.ivY += ivGap();
  }
  if (!boxReach("ivb", false)) return;
  s.inv = IV_SEC;
  noise(0.6, 5000, 0.12, "highpass");
  sayLine2("Invincible for " + IV_SEC + " seconds!", 2.5);
}

function pepperStep() {
  if (GOT.pyro) {
    s.pep = null;
    return;
  }
  if (!s.pepDone && boxDue(PEPPER_M * M)) {
    s.pepDone = 1;
    placeBox("pep", PEPPER_M * M);
  }
  if (!boxReach("pep", true)) return;
  unlock("pyro");
  sfx("flip");
}

// Frag boxes every 2,000 m; one the skier is already 0.6 H past is skipped.
function grenBoxStep() {
  if (s.grY == null) s.grY = GREN_EVERY_M * M;
  while (s.y > s.grY + 0.6 * H) s.grY += GREN_EVERY_M * M;
  if (!s.grb && boxDue(s.grY)) {
    placeBox("grb", s.grY);
    s.grY += GREN_EVERY_M * M;
  }
  if (!boxReach("grb", true)) return;
  s.gren = (s.gren | 0) + 1;
  sfx("pick");
  sayLine2("Frag! G throws it at helicopters, or lift riders mid-trick", 3);
}

// Chainsaw boxes every 10,000 m, only while the saw is usable; one that
// comes due while it is not is skipped.
function sawBoxStep() {
  if (s.swY == null) s.swY = SAWBOX_EVERY_M * M;
  if (!s.swb && boxDue(s.swY)) {
    if (sawOk()) placeBox("swb", s.swY);
    s.swY += SAWBOX_EVERY_M * M;
  }
  if (s.swb && !sawOk()) s.swb = null;
  if (!boxReach("swb", false)) return;
  s.sawC = 0;
  sfx("pick");
  sayLine2("Chainsaw recharged! " + SAWMAX + " charges", 2.5);
}

function boxSteps() {
  if (s.mode !== "play") return;
  grenBoxStep();
  sawBoxStep();
}
