// The ground painted once into tiles fixed to the world and stamped every
// frame: the snow, the sea side, the lanes, the grain and the walls are
// functions of the world position alone, and thousands of unit rectangles
// a frame cost more than everything else on the slope.

const GT = 128;
const GT_KEEP = 48;
// Painted tiles by "tx,ty", least recently used first.
const GROUND_TILES = new Map();
// What the tiles were painted from; any change repaints them.
let GROUND_FOR = [];

function groundInputs() {
  return [U, C, PLN[0], PLN[1], laneEnd(), LIFT.xs];
}

function groundValid() {
  const now = groundInputs();
  if (now.length === GROUND_FOR.length && now.every((v, i) => v === GROUND_FOR[i])) return;
  GROUND_TILES.clear();
  GROUND_FOR = now;
}

function drawGround(camX, camY) {
  groundValid();
  const tx0 = Math.floor(camX / GT);
  const tx1 = Math.floor((camX + W - 1) / GT);
  const ty0 = Math.floor(camY / GT);
  const ty1 = Math.floor((camY + H - 1) / GT);
  for (let ty = ty0; ty <= ty1; ty++) {
    for (let tx = tx0; tx <= tx1; tx++) stampTile(groundTile(tx, ty), tx * GT - camX, ty * GT - camY);
  }
  groundAhead(tx0, tx1, ty1);
}

function stampTile(c, x, y) {
  cur.setTransform(1, 0, 0, 1, 0, 0);
  cur.drawImage(c, x * U, y * U);
  cur.setTransform(U, 0, 0, U, 0, 0);
}

// One tile the view is about to reach, below it or beside it, per frame,
// so that the slope never paints a whole row of tiles in one frame.
function groundAhead(tx0, tx1, ty1) {
  const want = [];
  for (let tx = tx0; tx <= tx1; tx++) want.push([tx, ty1 + 1]);
  want.push([tx0 - 1, ty1], [tx1 + 1, ty1]);
  const next = want.find(([tx, ty]) => !GROUND_TILES.has(tx + "," + ty));
  if (next) groundTile(next[0], next[1]);
}

function groundTile(tx, ty) {
  const key = tx + "," + ty;
  let c = GROUND_TILES.get(key);
  if (c) {
    GROUND_TILES.delete(key);
    GROUND_TILES.set(key, c);
    return c;
  }
  c = paintTile(tx, ty);
  GROUND_TILES.set(key, c);
  if (GROUND_TILES.size > GT_KEEP) GROUND_TILES.delete(GROUND_TILES.keys().next().value);
  return c;
}

// The ground painters draw a view of W by H units from a camera; a tile is
// such a view. The palette stays off: it recolours the hero's fur only.
function paintTile(tx, ty) {
  const c = worldCanvas(GT * U, GT * U);
  const g = c.getContext("2d", WORLD_CANVAS);
  scaleCtx(g);
  const keep = { cur, W, H, CAT };
  cur = g;
  W = GT;
  H = GT;
  CAT = false;
  try {
    const camX = tx * GT;
    const camY = ty * GT;
    R(0, 0, W, H, C.snow);
    drawSea(camX, camY);
    drawLanes(camX, camY);
    drawGrain(camX, camY);
    drawEdge(camX, camY);
  } finally {
    cur = keep.cur;
    W = keep.W;
    H = keep.H;
    CAT = keep.CAT;
  }
  return c;
}
