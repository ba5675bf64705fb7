// Obstacles put in the skier's way when he rides straight for too long.
// They belong to the run record (s.pobs) and vanish with it.

function pathKind() {
  const r = Math.random();
  return r < 0.4 ? 0 : r < 0.8 ? 1 : 4;
}

// Called once the straight-run streak (s.streak) reaches s.pathT; sets the
// next attempt and returns the placed obstacle or null.
function spawnPathObj() {
  const streak = s.streak || 0;
  s.pathT = streak + 3 + 3 * Math.random();
  const o = placePathObj(pathKind());
  if (!o) {
    s.pathT = streak + 0.5;
    return null;
  }
  if (NP === 2) {
    const other = rec(1 - cp);
    other.pobs = (other.pobs || []).filter((p) => p.y >= other.y - H);
    other.pobs.push(Object.assign({}, o));
  }
  return o;
}

// Just below the bottom of the default view, nearly straight ahead.
function placePathObj(t) {
  const y = s.y + 0.72 * H + 24;
  s.pobs = (s.pobs || []).filter((p) => p.y >= s.y - H);
  for (let n = 0; n < 14; n++) {
    const x = s.x + (Math.random() - 0.5) * (n < 4 ? 6 : 20);
    if (!pathFits(t, x, y)) continue;
    const o = { t, x, y, k: "x" + Math.round(x) + "," + Math.round(y) };
    s.pobs.push(o);
    return o;
  }
  return null;
}

function pathFits(t, x, y) {
  if (Math.abs(x) > XSAFE || laneBlocks(t, x, y) || onLiftLine(t, x, y)) return false;
  const near = (o) => Math.abs(o.x - x) < OHW(o) + HW[t] + 3 && Math.abs(o.y - y) < 14;
  const cx = Math.floor(x / CX);
  const cy = Math.floor(y / CY);
  for (let j = cy - 1; j <= cy + 1; j++) {
    for (let i = cx - 1; i <= cx + 1; i++) {
      const o = obs(i, j);
      if (o && near(o)) return false;
    }
  }
  return !s.pobs.some(near);
}
