// The skier: steering notches, speed, hops and the climb, ramps and tricks,
// ski tracks, the snack at the cabin, and the order of one step of a run.

const DMAX = 6;
const DANG = [0, 0.18, 0.36, 0.55, 0.78, 1.08, 1.45];
const DSPD = [130, 127, 120, 112, 92, 60, 0];
const TRICKS = [
  { name: "Backflip", pts: 150 }, { name: "Front Flip", pts: 150 }, { name: "360 Spin", pts: 100 },
  { name: "Superman", pts: 100 }, { name: "Cannonball", pts: 100 }, { name: "Double Backflip", pts: 250 },
  { name: "Corkscrew", pts: 150 }, { name: "Double Front Flip", pts: 250 }, { name: "720 Spin", pts: 200 },
  { name: "Triple Backflip", pts: 500 }, { name: "Criss Cross Applesauce", pts: 100 },
];
// Tested in this order; the four tricks left out share what remains.
const RARE_TRICKS = [
  ["Triple Backflip", 0.01], ["720 Spin", 0.05], ["Double Backflip", 0.05], ["Double Front Flip", 0.05],
  ["Backflip", 0.09], ["Front Flip", 0.09], ["Corkscrew", 0.09],
];
const SKI_G = 260;
const UP_HOLD = 0.18;
const CLIMB_V = 32;
const TRAIL_MAX = 900;
const TOP_LANE = 300;
const TOP_OFF = 252;
const TURBO_V = 60 * M;
// The picnic table, from the cabin (whose place the world defines later).
const PICNIC = { dx: -54, dy: 26 };

function dAng(dir) {
  const n = Math.min(DMAX, Math.abs(dir | 0));
  return dir < 0 ? -DANG[n] : DANG[n];
}

function turn(d) {
  s.dir = Math.max(-DMAX, Math.min(DMAX, (s.dir | 0) + d));
  s.ptr = null;
}

function steerStraight() {
  s.dir = 0;
  s.ptr = null;
}

function onSnow() {
  return s.z <= 0 && !(s.vz > 0);
}

function invOn() {
  return INV();
}

function onBoard() {
  return !!isSurf();
}

function hop() {
  if (s.mode !== "play" || s.crash || s.lift || !onSnow()) return;
  s.vz = 64;
  s.hops = (s.hops || 0) + 1;
  sfx("hop");
}

// A tap hops on release; a hold longer than UP_HOLD climbs (in update).
function upPress(down) {
  if (down) {
    if (upHeld) return;
    upHeld = true;
    upT = 0;
    return;
  }
  if (!upHeld) return;
  const tap = upT <= UP_HOLD;
  upHeld = false;
  upT = 0;
  if (tap) hop();
}

function pickTrick(r) {
  for (const [name, p] of RARE_TRICKS) {
    if (r < p) return trickNamed(name);
    r -= p;
  }
  const rest = TRICKS.filter((t) => !RARE_TRICKS.some((x) => x[0] === t.name));
  const share = 0.57 / rest.length;
  return rest[Math.max(0, Math.min(rest.length - 1, Math.floor(r / share)))];
}

function trickNamed(name) {
  return TRICKS.find((t) => t.name === name);
}

// The trick record the drawing reads: kind (the trick drawn), name (shown),
// points, start in run time, progress 0..1 and duration T.
function startTrick() {
  const k = pickTrick(Math.random());
  const name = k.name === "Criss Cross Applesauce" && onBoard() ? "Kickflip" : k.name;
  s.trick = { kind: k.name, name, pts: k.pts, t0: s.t, p: 0, T: Math.max(0.3, (2 * s.vz) / SKI_G) };
}

function msgTick(dt) {
  for (const [f, id] of [["msgT", "msg"], ["msg2T", "msg2"]]) {
    if (!(s[f] > 0)) continue;
    s[f] -= dt;
    if (s[f] <= 0) {
      s[f] = 0;
      showEl(MS(id), false);
    }
  }
}

function npcTick(dt) {
  npcStep(dt);
}

function update(dt) {
  s.anim += dt;
  if (s.rabbit) s.rabbit.t += dt;
  if (s.wallT > 0) s.wallT -= dt;
  if (Math.abs(s.x) > XMAX) clampX();
  msgTick(dt);
  if (s.mode === "crashing") {
    crashStep(dt);
    if (s.mode === "crashing") npcTick(dt);
    return;
  }
  if (s.mode === "over") {
    npcTick(dt);
    return;
  }
  if (s.mode !== "play") return;
  s.maxY = Math.max(s.maxY || 0, s.y);
  if (s.liftGrace > 0) s.liftGrace = Math.max(0, s.liftGrace - dt);
  if (s.lift) {
    s.t += dt;
    liftStep();
    achTick(dt);
    npcTick(dt);
    return;
  }
  s.t += dt;
  const px = s.x;
  const py = s.y;
  climbStep(dt);
  pointerSteer();
  streakStep(dt);
  speedStep(dt);
  const h = headStep(dt);
  s.x += Math.sin(h) * s.v * dt;
  s.y += Math.cos(h) * s.v * dt;
  clampX();
  snackStep(dt);
  flightStep(dt);
  trackStep();
  if (boardCheck()) {
    achTick(dt);
    npcTick(dt);
    return;
  }
  collide(px, py);
  avalancheStart(dt);
  powerSteps(dt);
  achTick(dt);
  npcTick(dt);
}

function achTick(dt) {
  checkAch(dt);
}

function powerSteps(dt) {
  beerStep(dt);
  pepperStep(dt);
  invStep(dt);
}

// Climbing stops at the top of the slope: standing there, or above it after
// the lift, earns no metres and moves nobody.
function climbStep(dt) {
  if (!upHeld) return;
  upT += dt;
  if (upT <= UP_HOLD) return;
  if (s.y > 0) {
    const y = Math.max(0, s.y - CLIMB_V * dt);
    s.climbed = (s.climbed || 0) + (s.y - y);
    s.y = y;
  }
  if (onSnow() && !s.trick) {
    s.vz = 34;
    sfx("hop");
  }
}

function pointerSteer() {
  if (!s.ptr) return;
  const dx = s.ptr.x - W / 2;
  const dy = s.ptr.y - H * VF;
  const a = Math.abs(Math.atan2(dx, dy));
  let n = 0;
  for (let i = 1; i <= DMAX; i++) if (Math.abs(DANG[i] - a) < Math.abs(DANG[n] - a)) n = i;
  s.dir = dx < 0 ? -n : n;
}

function streakStep(dt) {
  if (s.dir === 0) s.streak = (s.streak || 0) + dt;
  else s.streak = 0;
  if (!s.streak || s.pathT == null) s.pathT = 3 + 3 * Math.random();
  if (s.streak > 0 && s.streak >= s.pathT && onSnow()) spawnPathObj();
}

function targetSpeed() {
  const top = s.turbo ? TURBO_V : inLane(s.x, s.y, 0) ? TOP_LANE : TOP_OFF;
  if (s.turbo && s.t <= 3) return TURBO_V;
  let v = DSPD[Math.abs(s.dir)] + (s.dir === 0 ? 6 * (s.streak || 0) : 0);
  if (s.fast) v *= 1.45;
  if (s.turbo) v *= 60 / 42;
  return Math.min(top, v);
}

function speedStep(dt) {
  const t = targetSpeed();
  if (s.v < t) s.v = Math.min(t, s.v + 90 * dt);
  else s.v = Math.max(t, s.v - 110 * dt);
}

// The heading used for moving; with the Smooth style it eases toward the notch.
function headStep(dt) {
  const h = dAng(s.dir);
  if (!SMOOTH) {
    s.head = h;
    return h;
  }
  s.head = (s.head || 0) + (h - (s.head || 0)) * (1 - Math.exp(-6 * dt));
  return s.head;
}

// Eating at the picnic table below the cabin.
function snackStep(dt) {
  const at = Math.abs(s.x - (CABIN.x + PICNIC.dx)) < 28 && Math.abs(s.y - (CABIN.y + PICNIC.dy)) < 20;
  if (!at || s.v >= 14 || !onSnow() || s.crash) {
    s.eatT = 0;
    return;
  }
  s.eatT = (s.eatT || 0) + dt;
  if (s.eatT <= 0.35) return;
  const was = s.eaten || 0;
  if (!s.ate) {
    s.ate = 1;
    const bday = isBirthday();
    say(bday ? "Happy Birthday!" : "Snack break!", 1.6);
  }
  s.eaten = was + dt;
  if (was < 8 && s.eaten >= 8) unlock("snack");
  if (was < 15 && s.eaten >= 15) say("Still hungry", 2);
  if (was < 23 && s.eaten >= 23) unlock("second");
}

function flightStep(dt) {
  if (!(s.z > 0 || s.vz > 0)) return;
  s.trLast = null;
  // The exact parabola, so the jump is the same at any frame rate.
  s.z += s.vz * dt - 0.5 * SKI_G * dt * dt;
  s.vz -= SKI_G * dt;
  if (s.trick) s.trick.p = Math.min(1, s.trick.p + dt / s.trick.T);
  if (s.z > 0) return;
  s.z = 0;
  s.vz = 0;
  if (s.trick) trickLand(s.trick);
}

function trickLand(trick) {
  s.trick = null;
  s.tricks = (s.tricks || 0) + 1;
  trickDone(trick.name);
  if (s.tricks >= 10) unlock("combo");
  comboLand(trick);
  sfx("flip");
  sfx("land");
}

// Ski tracks: the gap since the last spot is filled so fast skiing leaves
// an unbroken line.
function trackStep() {
  if (!(s.v > 8) || !onSnow()) return;
  const last = s.trLast;
  if (last && Math.abs(s.x - last[0]) + Math.abs(s.y - last[1]) <= 1.5) return;
  const ms = s.v / M;
  const sp = ms < 30 ? 1 : 2 + Math.min(2, 0.3 * (ms - 30));
  const d = last ? Math.max(Math.abs(s.x - last[0]), Math.abs(s.y - last[1])) : 0;
  const n = last && d <= 60 ? Math.max(1, Math.ceil(d / sp)) : 1;
  const board = onBoard();
  const right = Math.abs(Math.sin(dAng(s.dir))) > 0.05 ? 2 : 1;
  for (let j = 1; j <= n; j++) {
    const f = j / n;
    const x = n === 1 ? s.x : last[0] + (s.x - last[0]) * f;
    const y = n === 1 ? s.y : last[1] + (s.y - last[1]) * f;
    if (board) s.trail.push([x - 2, y, 2], [x, y, 2]);
    else s.trail.push([x - 2, y], [x + right, y]);
  }
  if (s.trail.length > TRAIL_MAX) s.trail.splice(0, s.trail.length - TRAIL_MAX);
  s.trLast = [s.x, s.y];
}

function clampX() {
  if (Math.abs(s.x) <= XMAX) return;
  s.x = Math.sign(s.x) * XMAX;
  if (s.mode !== "play" || s.wallT > 0) return;
  s.wallT = 4;
  say2("That hill is far too steep to climb", 2);
}

// Professional runs: a rumble first, then the avalanche from above the view.
function avalancheStart(dt) {
  if (s.diff === "pro" && !s.av) {
    const m = s.y / M;
    if (m > 1500) {
      s.av = avFront(s);
      say("Avalanche! Run! (F = fast)", 3.5);
      if (NP === 2) avalancheOther();
    } else if (m > 1430 && !s.rumbled) {
      s.rumbled = 1;
      say("You hear a distant rumble...", 2.5);
      sfx("rumble");
    }
  }
  if (s.av) avStep(dt);
}

function avFront(r) {
  return { y: r.y - H * Math.max(0.3, VF) - 70, t: 0 };
}

function avalancheOther() {
  const o = 1 - cp;
  const r = rec(o);
  if (r.mode !== "play" || r.av) return;
  r.av = avFront(r);
  withP(o, () => {
    say("Avalanche! Run! (F = fast)", 3.5);
  });
}
