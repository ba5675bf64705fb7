// Game controllers, read once a frame. Slot 1 is player 1's, slot 2 player
// 2's (two players only); a slot keeps its pad until it is unplugged.

const PM_STD = { x: 0, circle: 1, square: 2, tri: 3, opt: 9, up: 12, down: 13, left: 14, right: 15 };
const PM_SONY = { x: 1, circle: 2, square: 0, tri: 3, opt: 9, up: null, down: null, left: null, right: null };
const SONY_ID = /054c|sony|wireless controller|dualsense/i;
const PAD_DEAD = 0.2;
// Panels that keep a pad's start request from starting a run; Run Settings
// and Themes are panels like the others.
const PAD_PANELS = ["hsp", "achp", "scp", "flp", "crp", "chp", "prp", "stp", "rsp", "thp"];

let PADSLOT = [null, null];
let PAD_ON = [false, false];
let PPREV = [null, null];
let PADQ = [];

function usablePads() {
  let list = [];
  try {
    list = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
  } catch (e) {
    return [];
  }
  return list.filter((p) => p && p.connected !== false && p.buttons && p.buttons.length >= 10);
}

function padPoll() {
  fastBtnSync();
  const pads = usablePads();
  const byIndex = (i) => pads.find((p) => p.index === i) || null;
  for (let k = 0; k < 2; k++) if (PADSLOT[k] != null && !byIndex(PADSLOT[k])) PADSLOT[k] = null;
  if (NP === 1) PADSLOT[1] = null;
  for (let k = 0; k < NP; k++) {
    if (PADSLOT[k] != null) continue;
    const free = pads.find((p) => !PADSLOT.includes(p.index));
    if (free) PADSLOT[k] = free.index;
  }
  padOne(byIndex(PADSLOT[0]), 0);
  if (NP !== 2) return;
  withP(1, () => padOne(byIndex(PADSLOT[1]), 1));
  const q = PADQ;
  PADQ = [];
  for (const fn of q) fn();
}

// Actions that need player 1 swapped in wait until player 2's turn is over.
function later(fn) {
  if (cp === 1) PADQ.push(fn);
  else fn();
}

function padMap(pad) {
  return pad.mapping !== "standard" && SONY_ID.test(String(pad.id || "")) ? PM_SONY : PM_STD;
}

function padOne(pad, i) {
  if (!pad) {
    if (PAD_ON[i]) {
      firing = false;
      padSq = false;
      PPREV[i] = null;
      PAD_ON[i] = false;
    }
    return;
  }
  PAD_ON[i] = true;
  const map = padMap(pad);
  const now = pad.buttons.map((b) => !!(b && (b.pressed || b.value > 0.5)));
  const prev = PPREV[i] || [];
  const down = (r) => map[r] != null && !!now[map[r]];
  const hit = (r) => down(r) && !prev[map[r]];
  const up = (r) => map[r] != null && !now[map[r]] && !!prev[map[r]];
  const playing = s.mode === "play";
  if (hit("opt") || (hit("x") && !playing && !PAUSED)) {
    const opt = hit("opt");
    later(() => padMenu(i, opt));
  }
  if (playing && !PAUSED) {
    if (s.lift) padLift(hit);
    else padRun(pad, down, hit, up);
  }
  PPREV[i] = now;
}

// Options or X on a menu: restart while paused, pause a run, or start.
function padMenu(i, opt) {
  if (PAUSED) {
    resetRun();
    return;
  }
  if (opt && LP() && !shown("ov")) {
    pauseGame();
    return;
  }
  if (rec(i).mode === "play" || PAD_PANELS.some(shown)) return;
  const otherRuns = NP === 2 && rec(1 - i).mode === "play";
  if (shown("ov") || otherRuns) goP(i);
}

function padLift(hit) {
  if (hit("circle")) ctlFrag();
  else if (hit("x") || hit("up") || hit("down")) liftOff();
}

function padRun(pad, down, hit, up) {
  if (hit("x")) upPress(true);
  else if (up("x")) upPress(false);
  if (hit("circle")) ctlFrag();
  if (hit("tri")) ctlFast();
  padSq = down("square");
  if (hit("square")) kosherTry();
  if (down("square") && !s.crash && fireUsable()) firing = true;
  else if (up("square")) firing = false;
  if (s.crash) return;
  padStick(pad);
  if (hit("left")) turn(-1);
  else if (hit("right")) turn(1);
  else if (hit("down")) steerStraight();
}

// Only a change of the stick's notch steers, so keys and the d-pad still
// work while the stick rests.
function padStick(pad) {
  const x = Number((pad.axes && pad.axes[0]) || 0);
  const a = Math.abs(x);
  const n = a < PAD_DEAD ? 0 : Math.min(DMAX, 1 + Math.floor(((a - PAD_DEAD) / 0.8) * 6));
  const dir = x < 0 && n ? -n : n;
  if (dir === padDir) return;
  padDir = dir;
  s.dir = dir;
  s.ptr = null;
}

function padsWire() {
  window.addEventListener("gamepadconnected", () => {
    say("Controller connected", 2);
  });
}
