// Trail signs: one beside each lane at fixed distances down the slope.

const SIGN_STEP = 1440;
const SIGN_LANES = ["g", "b", "k"];

// The y positions of a lane's signs from ya to yb, in order.
function signYs(lane, ya, yb) {
  const out = [];
  const first = lane === "k" ? LS3 + 10 : LS + 10;
  if (first >= ya && first <= yb) out.push(first);
  const from = lane === "g" ? SIGN_STEP : lane === "b" ? SIGN_STEP / 2 : first + SIGN_STEP;
  let y = from + Math.max(0, Math.ceil((ya - from) / SIGN_STEP)) * SIGN_STEP;
  for (; y <= yb; y += SIGN_STEP) out.push(y);
  return out;
}

function signX(lane, y) {
  if (lane === "g") return laneG(y) - GHW - 9;
  if (lane === "b") return laneB(y) + BHW + 9;
  return laneK(y) + RHW + 9;
}

function signsIn(ya, yb) {
  const out = [];
  for (const lane of SIGN_LANES) {
    for (const y of signYs(lane, ya, yb)) {
      if (y >= TREE_END) break;
      out.push({ k: y + "_" + lane, lane, x: signX(lane, y), y });
    }
  }
  return out.sort((a, b) => a.y - b.y);
}

// Signs to draw and hit: not past the lane end.
function signsRange(ya, yb) {
  return signsIn(ya - 60, Math.min(yb, laneEnd()));
}

// Sign spots that keep obstacles away, also past the lane end. Every grid
// obstacle asks, and most are nowhere near a sign.
function signSpots(y) {
  if (!signClose(y, 16)) return [];
  return signsIn(y - 16, y + 16);
}

function signClose(y, d) {
  const near = (from) => {
    const n = Math.max(0, Math.round((y - from) / SIGN_STEP));
    return Math.abs(y - from - n * SIGN_STEP) <= d;
  };
  return Math.abs(y - LS - 10) <= d || near(SIGN_STEP) || near(SIGN_STEP / 2) || near(LS3 + 10);
}

function signsNear() {
  return signsRange(s.y - 420, s.y + 420);
}
