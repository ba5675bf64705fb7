// Run records and the two-player swap: game code always works on `s` and the
// per-player globals; withP swaps player 2's into them for a while.

const M = 6;

let PL = [fresh(), fresh()];
let cp = 0;
let s = PL[0];
let PAUSED = false;
let QUIT = false;

let firing = false;
let upHeld = false;
let upT = 0;
let padDir = 0;
// Page-wide: the primary pointer button held on the game view, the pad
// square held.
let lmbDown = false;
let padSq = false;
let STAT2 = statDefaults();
// Input state of each player while the other is swapped in.
let PIN = [inputIdle(), inputIdle()];
let P1KEEP = null;

function fresh() {
  return {
    mode: "idle", x: 0, y: 0, dir: 0, v: 0, z: 0, vz: 0, crash: 0, fast: false,
    trick: null, bump: "", t: 0, anim: 0, trail: [], npcs: [], av: null,
    ptr: null, msgT: 0, style: 0, gren: 0,
    msg2T: 0, head: 0, maxY: 0, hops: 0, climbed: 0, tricks: 0, liftRides: 0, lift: null, liftGrace: 0,
    nearMiss: 0, endBy: "", cr: null, rabbit: null,
  };
}

// The held buttons and the drink state (85_powers.js) belong to a player too.
function inputIdle() {
  return {
    firing: false, upHeld: false, upT: 0, padDir: 0, lmbDown: false, padSq: false,
    bac: 0, drunk: 0, beerT: 0, beerUp: 0, soberT: 0, dryT: 0,
  };
}

// Losing focus lets go of both players' held buttons.
function holdsOff() {
  firing = false;
  lmbDown = false;
  padSq = false;
  for (const p of PIN) Object.assign(p, { firing: false, lmbDown: false, padSq: false });
}

// The record of player i, also while the other one is swapped in.
function rec(i) {
  return i === cp ? s : PL[i];
}

function LP() {
  return rec(0).mode === "play" || (NP === 2 && rec(1).mode === "play");
}

function MS(id) {
  return document.getElementById((cp === 1 ? "p2" : "") + id);
}

function swapOut(i) {
  PIN[i] = { firing, upHeld, upT, padDir, lmbDown, padSq, bac, drunk, beerT, beerUp, soberT, dryT };
  PL[i] = s;
  if (i === 0) {
    P1KEEP = { stat: STAT, gear: gGet(), flag: FLAG };
    return;
  }
  const g = gGet();
  if (JSON.stringify(g) !== JSON.stringify(P2G)) {
    P2G = g;
    storeP2Gear();
  }
  P2FLAG = FLAG;
}

function swapIn(i) {
  ({ firing, upHeld, upT, padDir, lmbDown, padSq, bac, drunk, beerT, beerUp, soberT, dryT } = PIN[i]);
  if (i === 0) {
    STAT = P1KEEP.stat;
    [SCARF, SKI, HAT, WP, CHAR, HATX] = P1KEEP.gear;
    FLAG = P1KEEP.flag;
  } else {
    STAT = STAT2;
    gSet(P2G);
    FLAG = P2FLAG;
  }
  cp = i;
  s = PL[i];
}

function withP(i, fn) {
  if ((NP === 1 && i === 0) || i === cp) return fn();
  const prev = cp;
  swapOut(prev);
  swapIn(i);
  try {
    return fn();
  } finally {
    swapOut(i);
    swapIn(prev);
  }
}
