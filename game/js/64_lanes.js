// The groomed lanes. Each centre is a base line of sines plus an offset that
// a greedy planner chooses every 16 units, looking six steps ahead to steer
// around trees and rocks. The plan only grows, as far down as anybody asks,
// so a long jump down the slope pays for the planning once.

const LS = 5 * M;
const LS3 = 50 * M;
const GHW = 28;
const BHW = 20;
const RHW = 16;
const DY = 16;
const PLAN_MOVES = [-4.5, -2, 0, 2, 4.5];
const PLAN_W = [1, 0.8, 0.6, 0.45, 0.3, 0.2];
const PLAN_MAX = 36;
const BLUE_GAP = GHW + BHW + 6;

// Offsets of the green (0) and blue (1) lane, one per plan step.
let PLN = [[0], [0]];
// Recent look-ahead rows of each lane: every row is asked for by six steps.
let PWIN = [planRing(), planRing()];

function planRing() {
  const ring = [];
  for (let k = 0; k < 8; k++) ring.push({ at: -1, b: 0, n: 0, d: new Float64Array(48) });
  return ring;
}

function planReset() {
  PLN = [[0], [0]];
  PWIN = [planRing(), planRing()];
}

function laneGrow(y) {
  return 1 - wexp(-Math.max(0, y) / 3500);
}

function laneMid(y, g) {
  return 40 * wsin(y / 900) + 15 * wsin(y / 310 + 1) + SXA * g * (26 * wsin(y / 640 + SP1) + 11 * wsin(y / 230 + SP2));
}

// Base line of the green (0) or blue (1) lane before the planned offset.
function laneBase(lane, y) {
  const g = laneGrow(y);
  const c = laneMid(y, g);
  const sp = 24 + 190 * g;
  return lane === 0 ? c - sp + 14 * wsin(y / 420) * g : c + sp + 14 * wsin(y / 500 + 2) * g;
}

// Rows above the first plan step take the first step's offset.
function offAt(lane, y) {
  const P = PLN[lane];
  if (!(y > 0) || !isFinite(y)) return P[0];
  const u = y / DY;
  const i = Math.floor(u);
  const f = u - i;
  planTo(lane, i + 1);
  return P[i] * (1 - f) + P[i + 1] * f;
}

function planTo(lane, i) {
  const P = PLN[lane];
  while (P.length <= i) P.push(planStep(lane, P.length));
}

function clampPlan(c) {
  return Math.max(-PLAN_MAX, Math.min(PLAN_MAX, c));
}

// Overlap of the lane (centre xc, half width hw, rows ya..yb) with the raw
// trees, dead trees and rocks near it; rocks count 1.2 times.
function treePen(xc, ya, yb, hw) {
  const r = hw + 30;
  let pen = 0;
  for (let cy = Math.floor((ya - 12) / CY); cy <= Math.floor((yb + 12) / CY); cy++) {
    for (let cx = Math.floor((xc - r) / CX); cx <= Math.floor((xc + r) / CX); cx++) {
      const o = rawObs(cx, cy);
      if (!o || o.t > 2 || o.y < ya - 12 || o.y > yb + 12) continue;
      const ov = hw + OHW(o) - Math.abs(o.x - xc);
      if (ov > 0) pen += o.t === 2 ? ov * 1.2 : ov;
    }
  }
  return pen;
}

// Look-ahead row w of a lane (y from 16 w to 16 (w + 1)): its base line b
// and the trees, dead trees and rocks that can touch any candidate centre
// (offsets stay within 36 of the base), as x, half width and rock flag, in
// the order treePen visits them. Obstacles of cells that treePen would not
// visit for a candidate never overlap it, so every candidate sums exactly
// the terms treePen sums, in the same order.
function planRow(lane, w, hw) {
  const slot = PWIN[lane][w & 7];
  if (slot.at === w) return slot;
  const ya = DY * w;
  const yb = DY * (w + 1);
  const b = laneBase(lane, ya);
  const r = PLAN_MAX + hw + 30;
  let n = 0;
  for (let cy = Math.floor((ya - 12) / CY); cy <= Math.floor((yb + 12) / CY); cy++) {
    for (let cx = Math.floor((b - r) / CX); cx <= Math.floor((b + r) / CX); cx++) {
      const t = rawKind(cx, cy);
      if (t < 0 || t > 2 || RAW_Y < ya - 12 || RAW_Y > yb + 12) continue;
      if (n + 3 > slot.d.length) {
        const more = new Float64Array(slot.d.length * 2);
        more.set(slot.d);
        slot.d = more;
      }
      slot.d[n] = RAW_X;
      slot.d[n + 1] = ohwOf(t, RAW_X, RAW_Y);
      slot.d[n + 2] = t === 2 ? 1 : 0;
      n += 3;
    }
  }
  slot.at = w;
  slot.b = b;
  slot.n = n;
  return slot;
}

// Offset of plan step i of a lane, from step i - 1: the cheapest of five
// moves, counting the overlap with obstacles six rows ahead.
function planStep(lane, i) {
  if (lane === 1) planTo(0, i);
  const p = PLN[lane][i - 1];
  const hw = lane === 0 ? GHW : BHW;
  let best = -1;
  let bestCost = 0;
  for (let k = 0; k < PLAN_MOVES.length; k++) {
    const d = PLAN_MOVES[k];
    const c = clampPlan(p + d);
    let cost = 0.04 * Math.abs(c) + 0.03 * Math.abs(d);
    for (let j = 0; j < PLAN_W.length; j++) {
      const row = planRow(lane, i + j, hw);
      const xc = row.b + c;
      const a = row.d;
      let pen = 0;
      for (let m = 0; m < row.n; m += 3) {
        const ov = hw + a[m + 1] - Math.abs(a[m] - xc);
        if (ov > 0) pen += a[m + 2] ? ov * 1.2 : ov;
      }
      cost += PLAN_W[j] * pen;
    }
    if (best < 0 || cost < bestCost) {
      best = k;
      bestCost = cost;
    }
  }
  let c = clampPlan(p + PLAN_MOVES[best]);
  if (lane === 1) {
    const g = laneBase(0, DY * i) + PLN[0][i];
    const bb = laneBase(1, DY * i);
    if (bb + c < g + BLUE_GAP) c = g + BLUE_GAP - bb;
  }
  return c;
}

function laneG(y) {
  worldOn();
  return laneBase(0, y) + offAt(0, y);
}

function laneB(y) {
  worldOn();
  return laneBase(1, y) + offAt(1, y);
}

// The lane beside the lift, from 50 m on drifting away from the line.
function laneK(y) {
  const d = Math.max(0, y - LS3);
  const g2 = 1 - wexp(-d / 4000);
  return liftX(y) + 30 + 16 + 230 * g2 + 16 * wsin(d / 380) * g2;
}

// Where the lanes stop: at 1,501 m on Professional, else at the beach.
function laneEnd() {
  return (DIFF === "pro" ? 1501 : 100010) * M;
}

// 1 green, 2 blue, 3 the lane beside the lift, 0 none.
function inLane(x, y, margin = 0) {
  if (!(y >= LS) || !(y < laneEnd())) return 0;
  if (Math.abs(x - laneG(y)) < GHW + margin) return 1;
  if (Math.abs(x - laneB(y)) < BHW + margin) return 2;
  if (y >= LS3 && Math.abs(x - laneK(y)) < RHW + margin) return 3;
  return 0;
}

// The green lane stays clear of everything, the blue one of trees, dead
// trees and rocks; the lane beside the lift keeps all.
function laneBlocks(t, x, y) {
  if (!(y >= LS) || !(y < laneEnd())) return false;
  if (Math.abs(x - laneG(y)) < GHW + HW[t]) return true;
  return t <= 2 && Math.abs(x - laneB(y)) < BHW + HW[t];
}
