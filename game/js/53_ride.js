// The ski lift ride: the skier takes the next chair up at the bottom
// station and rides it to the top, or jumps off on the way.

function boardCheck() {
  if (s.crash || !onSnow() || s.liftGrace > 0 || !LIFT.xs.length) return false;
  if (Math.abs(s.y - LIFT.y1) >= 14 || Math.abs(s.x - LIFT.xs[LIFT.n]) >= 26) return false;
  return boardLift();
}

// The chair on the way up that has travelled least from the bottom station.
function nextChair() {
  let best = null;
  for (let i = 0, n = chairCount(); i < n; i++) {
    const c = chairAt(i, s.anim);
    if (c.up && (!best || c.y > best.y)) best = c;
  }
  return best;
}

function boardLift() {
  const c = nextChair();
  if (!c) return false;
  s.lift = { i: c.i, trip: c.trip, k: c.k };
  s.liftRides = (s.liftRides || 0) + 1;
  unlock("liftup");
  if (s.liftRides >= 3) unlock("lift3");
  s.v = 0;
  s.dir = 0;
  s.head = 0;
  s.ptr = null;
  s.z = 0;
  s.vz = 0;
  s.trick = null;
  s.fast = !!s.turbo;
  upHeld = false;
  upT = 0;
  seat(c.y);
  say("Riding the lift! Press Space to jump off", 3);
  return true;
}

function seat(y) {
  s.y = y;
  s.x = liftX(y) - 6;
  s.v = 0;
}

function liftStep() {
  const c = chairAt(s.lift.i, s.anim);
  if (!c.up || c.trip !== s.lift.trip) {
    liftOff();
    return;
  }
  if (c.y <= LIFT.y0 + 6) {
    seat(LIFT.y0 + 6);
    liftOff();
    return;
  }
  seat(c.y);
}

function liftOff() {
  if (!s.lift) return;
  s.lift = null;
  s.v = 50;
  s.dir = 0;
  s.head = 0;
  s.liftGrace = 1.2;
  s.ptr = null;
  upHeld = false;
  upT = 0;
  say("Off the lift!", 1.2);
}
