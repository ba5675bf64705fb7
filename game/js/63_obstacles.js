// The obstacle grid: at most one obstacle per 44 by 64 unit cell, worked
// out from the hash whenever somebody asks, then thinned by the rules that
// keep lanes, the lift line, signs, the beach and the boats clear.

const CX = 44;
const CY = 64;
// Kinds: 0 tree, 1 dead tree, 2 rock, 3 mogul, 4 ramp.
const HW = [9, 9, 9, 8, 13];

// Landmarks, in units.
const CABIN = { x: -40, y: -8 };
const CABIN_TREE = { t: 0, x: 9, y: -20, k: "cabin-tree" };
const FOXY = 20000 * M;
const BCH0 = 100010 * M;
const BCH1 = 100050 * M;
// Trees stop before the sea; past the boat line they are boats.
const TREE_END = 100000 * M;
const BOAT_Y = 100150 * M;

// Kind of the raw obstacle of a cell, -1 for none, with its centre left in
// RAW_X and RAW_Y: the lane planner asks for thousands of cells and needs
// no records.
let RAW_X = 0;
let RAW_Y = 0;

function rawKind(cx, cy) {
  if (cy < 2) return -1;
  if (!WORLD_SET) applyWorld();
  const p = Math.min(0.85, 0.44 + (cy * CY) / M / 9000);
  if (hash(cx, cy, 1 + SD) > p) return -1;
  const q = hash(cx, cy, 2 + SD);
  const t = q < 0.52 ? 0 : q < 0.64 ? 1 : q < 0.76 ? 2 : q < 0.92 ? 3 : 4;
  const j = 22 - HW[t] - 1;
  RAW_X = (cx + 0.5) * CX + (2 * hash(cx, cy, 3 + SD) - 1) * j;
  RAW_Y = (cy + 0.5) * CY + (2 * hash(cx, cy, 4 + SD) - 1) * 12;
  return t;
}

function rawObs(cx, cy) {
  const t = rawKind(cx, cy);
  if (t < 0) return null;
  return { t, x: RAW_X, y: RAW_Y, k: cx + "," + cy };
}

// The sea-side rules.
function obOk(o) {
  if (o.y >= BCH0 && o.y < BCH1) return false;
  if ((o.t === 2 || o.t === 3) && o.y >= BCH1) return false;
  if (o.t <= 1 && o.y >= TREE_END && o.y < BOAT_Y) return false;
  return true;
}

function isBoat(o) {
  return o.t <= 1 && o.y >= BOAT_Y;
}

// Half width hw, half length hl, and r, which also picks the drawing.
function boatDims(o) {
  const r = boatR(o.x, o.y);
  if (r < 0.4) return { hw: 10, hl: 26, r };
  if (r < 0.75) return { hw: 10, hl: 15, r };
  return { hw: 20, hl: 17, r };
}

function boatR(x, y) {
  return hash(Math.trunc(x), Math.trunc(y), 78);
}

function OHW(o) {
  return ohwOf(o.t, o.x, o.y);
}

function ohwOf(t, x, y) {
  if (t > 1 || y < BOAT_Y) return HW[t];
  const r = boatR(x, y);
  return r < 0.75 ? 10 : 20;
}

function validBoat(o) {
  return !!o && isBoat(o) && obOk(o) && Math.abs(o.x) <= XSAFE;
}

function foxSpot() {
  return { x: laneG(FOXY) - 28 - 9, y: FOXY };
}

function obs0(cx, cy) {
  if (cx === 0 && cy === -1) return Object.assign({}, CABIN_TREE);
  const o = rawObs(cx, cy);
  if (!o || !obOk(o) || Math.abs(o.x) > XSAFE) return null;
  const hw = HW[o.t];
  if (s && s.foxOn && Math.abs(o.y - FOXY) < 16 && Math.abs(o.x - foxSpot().x) < 24) return null;
  if (onLiftLine(o.t, o.x, o.y)) return null;
  if (laneBlocks(o.t, o.x, o.y)) return null;
  for (const g of signSpots(o.y)) {
    if (Math.abs(o.x - g.x) < hw + 10 && Math.abs(o.y - g.y) < 14) return null;
  }
  if (o.t === 4 && o.y >= BCH1) {
    for (const n of [rawObs(cx - 1, cy), rawObs(cx + 1, cy)]) {
      if (validBoat(n) && Math.abs(n.x - o.x) < boatDims(n).hw + 13 + 4 && Math.abs(n.y - o.y) < 18) return null;
    }
  }
  if (isBoat(o)) {
    const n = rawObs(cx - 1, cy);
    if (validBoat(n)) {
      const a = boatDims(o);
      const b = boatDims(n);
      const lower = n.y > o.y ? b : a;
      if (Math.abs(n.x - o.x) < a.hw + b.hw + 5 && Math.abs(n.y - o.y) < lower.hl + 4) return null;
    }
  }
  return o;
}

// What this player sees: his own chainsaw cuts are gone.
function obs(cx, cy) {
  const o = obs0(cx, cy);
  if (o && s && s.cut && s.cut[o.k]) return null;
  return o;
}

// Rule of the lift line, shared by the grid and the placed obstacles.
function onLiftLine(t, x, y) {
  return y > LIFT.y0 - 30 && y < LIFT.y1 + 30 && Math.abs(x - liftX(y)) < 14 + HW[t];
}
