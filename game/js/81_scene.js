// One frame: the ground, then everything upright sorted by depth, the lift
// cables, effects and weather; with two players each view is drawn into its
// own canvas and the two are put side by side with markers on each other.

const SEA_SAND = "#e6d29a";
const SEA = "#4fb8e0";
const SHADOW = "rgba(70,90,130,.22)";
const SHADOW2 = "rgba(70,90,130,.14)";
const POLE_COLS = ["#9fd0ad", "#9fbbe8", "#6b7686"];
const POLE_STEP = 180;
const INDC_EVERY = 21;

// Per player: the indicator's label and whether the other player is above.
let IND = [null, null];
let INDC = null;
let INDF = 0;
// Per view: the other player's skiers this view may show.
let NPC_SEEN = [new WeakMap(), new WeakMap()];

function draw() {
  if (!mctx) return;
  if (NP !== 2) {
    paintView(drawOne);
    return;
  }
  if (INDF % INDC_EVERY === 0 || !INDC) readINDC();
  INDF++;
  if (!OC) resize();
  for (const i of [0, 1]) {
    withP(i, () => {
      ctx = OXC[i];
      cur = OXC[i];
      try {
        paintView(drawOne);
      } finally {
        ctx = mctx;
        cur = mctx;
      }
    });
  }
  mctx.setTransform(1, 0, 0, 1, 0, 0);
  mctx.drawImage(OC[0], 0, 0);
  mctx.drawImage(OC[1], (FWD - W) * U, 0);
  scaleCtx(mctx);
  placeInd();
}

// The palette of the swapped-in player's character, cleared whatever happens.
function paintView(fn) {
  CAT = catOf(CHAR);
  try {
    fn();
  } finally {
    CAT = false;
  }
}

function indEl(n) {
  const id = "ind" + n;
  let el = document.getElementById(id);
  if (el) return el;
  el = document.createElement("div");
  el.id = id;
  el.className = "win ind";
  el.hidden = true;
  document.body.appendChild(el);
  return el;
}

function readINDC() {
  let fill = "#ffffff";
  try {
    fill = getComputedStyle(indEl(1)).backgroundColor || fill;
  } catch (e) {
    // no style to read: white arrows
  }
  INDC = { fill, stroke: "#333" };
}

function placeInd() {
  for (const i of [0, 1]) {
    const el = indEl(i + 1);
    const v = IND[i];
    if (!v) {
      el.hidden = true;
      continue;
    }
    el.textContent = v.txt;
    const st = el.style;
    if (v.up) {
      st.top = "calc(10px + env(safe-area-inset-top,0px))";
      st.bottom = "auto";
      st.left = i === 0 ? "calc(25% + 40px)" : "calc(75% + 40px)";
    } else {
      st.top = "auto";
      st.bottom = "56px";
      st.left = i === 0 ? "25%" : "75%";
    }
    el.hidden = false;
  }
}

// The camera shakes as the avalanche closes in within 110 units.
function camShake() {
  const gap = s.av && s.mode !== "over" ? s.y - s.av.y : 999;
  return gap < 110 ? (1 - gap / 110) * 2 : 0;
}

function camera() {
  const k = camShake();
  const jig = () => (k > 0 ? Math.round((Math.random() - 0.5) * 2 * k) : 0);
  const x = Math.round(s.x) - Math.round(W / 2) + jig();
  const y = Math.round(s.y) - Math.round(H * VF) + jig();
  return [x, y];
}

function drawOne() {
  const [camX, camY] = camera();
  drawGround(camX, camY);
  drawTrails(camX, camY);
  drawBlood(camX, camY);
  const items = depthItems(camX, camY);
  items.sort((a, b) => a.k - b.k);
  for (const it of items) it.f();
  drawLiftCables(camX, camY);
  drawEffects(camX, camY);
  drawWeather(camX, camY);
  if (NP === 2) partnerArrow(camX, camY);
}

function drawSea(camX, camY) {
  if (camY + H <= BCH0) return;
  const sand = Math.max(0, BCH0 - camY);
  const sea = Math.max(0, BCH1 - camY);
  if (sea > sand) R(0, sand, W, Math.min(H, sea) - sand, SEA_SAND);
  if (sea < H) R(0, sea, W, H - sea, SEA);
  const r = BCH1 - camY;
  if (r >= 2 && r <= H + 1) {
    R(0, r - 2, W, 1, "#d1ba7e");
    R(0, r - 1, W, 1, "#b89a5e");
    R(0, r, W, 1, "#eafcff");
    R(0, r + 1, W, 1, "#a6e4f6");
  }
  const r0 = BCH0 - camY;
  if (r0 < 0 || r0 >= H) return;
  for (let x = 0; x < W; x++) if (hash(x + camX, 7, 5) < 0.5) R(x, r0, 1, 1, "#f0e2b8");
}

function drawTrails(camX, camY) {
  trailDots(s.trail, camX, camY);
  if (NP === 2) trailDots(rec(1 - cp).trail, camX, camY);
}

function trailDots(list, camX, camY) {
  if (!Array.isArray(list)) return;
  for (const p of list) {
    const y = Math.round(p[1]);
    if (y < camY - 1 || y > camY + H + 1 || y >= BCH1) continue;
    const x = Math.round(p[0]);
    if (x < camX - 2 || x > camX + W + 2 || inMark(x, y)) continue;
    R(x - camX, y - camY, p[2] === 2 ? 2 : 1, 1, y >= BCH0 ? "#b89a5e" : C.trail);
  }
}

function drawBlood(camX, camY) {
  if (!Array.isArray(s.blood)) return;
  for (const b of s.blood) {
    const x = Math.round(b.x) - camX;
    const y = Math.round(b.y) - camY;
    if (x < -4 || y < -4 || x > W + 4 || y > H + 4) continue;
    R(x, y, 1, 1, b.c || b.col || "#a01010");
  }
}

// View position of a world point.
function vp(x, y, camX, camY) {
  return [Math.round(x) - camX, Math.round(y) - camY];
}

function depthItems(camX, camY) {
  const items = [];
  const add = (k, f) => items.push({ k, f });
  gridItems(camX, camY, add);
  pathItems(camX, camY, add);
  stumpItems(camX, camY, add);
  animalItems(camX, camY, add);
  add(s.y, () => drawPlayer(camX, camY));
  if (NP === 2) otherItem(camX, camY, add);
  cabinItems(camX, camY, add);
  liftItems(camX, camY, add);
  poleItems(camX, camY, add);
  signItems(camX, camY, add);
  powerItems(camX, camY, add);
  npcItems(camX, camY, add);
  flyingItems(camX, camY, add);
  return items;
}

// Moguls and ramps lie flat: painted at once, under every item.
function flatKind(o) {
  return o.t === 3 || o.t === 4;
}

function gridItems(camX, camY, add) {
  const cx0 = Math.floor(camX / CX) - 1;
  const cx1 = Math.floor((camX + W) / CX) + 1;
  const cy0 = Math.floor(camY / CY) - 1;
  const cy1 = Math.floor((camY + H + 40) / CY) + 1;
  for (let cy = cy0; cy <= cy1; cy++) {
    for (let cx = cx0; cx <= cx1; cx++) {
      const o = obs(cx, cy);
      if (!o) continue;
      const [x, y] = vp(o.x, o.y, camX, camY);
      if (flatKind(o)) drawObs(o, x, y);
      else add(o.y, () => drawObs(o, x, y));
    }
  }
}

// Path obstacles that collide: those that pass obOk and are not cut.
function pathItems(camX, camY, add) {
  if (!Array.isArray(s.pobs)) return;
  for (const o of s.pobs) {
    if (!obOk(o) || (s.cut && s.cut[o.k])) continue;
    const [x, y] = vp(o.x, o.y, camX, camY);
    if (x < -30 || x > W + 30 || y < -30 || y > H + 60) continue;
    if (o.t === 4) drawObs(o, x, y);
    else add(o.y, () => drawObs(o, x, y));
  }
}

// Chainsaw stumps: the cut map's entries that carry a place.
function stumpItems(camX, camY, add) {
  if (!s.cut || typeof s.cut !== "object") return;
  for (const st of Object.values(s.cut)) {
    if (!st || typeof st !== "object" || typeof st.x !== "number") continue;
    const [x, y] = vp(st.x, st.y, camX, camY);
    if (x > -10 && x < W + 10 && y > -10 && y < H + 10) add(st.y - 1, () => drawStump(st, x, y));
  }
}

function animalItems(camX, camY, add) {
  const f = s.fox;
  if (s.foxOn && f && f.st !== 3) {
    const spot = foxSpot();
    const wy = spot.y + (f.dy || 0);
    const [x, y] = vp(spot.x + (f.dx || 0), wy, camX, camY);
    if (x > -30 && x < W + 30 && y > -30 && y < H + 30) add(wy, () => drawFox(f, x, y));
  }
  const r = s.rabbit;
  if (r && (r.t || 0) < 2.6) {
    const [x, y] = vp(r.x, r.y, camX, camY);
    if (x > -20 && x < W + 20 && y > -30 && y < H + 20) add(r.y + 1, () => rabbitPop(x, y, r.t || 0));
  }
}

function drawFox(f, x, y) {
  const st = f.st || 0;
  if (st === 0) foxSleep(x, y, f.dir || 1, 0, s.anim || 0);
  else foxAwake(x, y, f.dir || 1, st, s.anim || 0);
}

function drawPlayer(camX, camY) {
  const [x, y] = vp(s.x, s.y, camX, camY);
  if (s.lift) {
    seatedHero(x, y);
    return;
  }
  const blink = invOn() && Math.floor((s.anim || 0) * ((s.inv || 9) < 1.5 ? 14 : 8)) % 2 === 1;
  if (blink) cur.globalAlpha = 0.45;
  try {
    skier(x, y);
  } finally {
    cur.globalAlpha = 1;
  }
  if (invOn()) drawIvSpark(x, y);
}

// On the lift: the shadow on the snow, the chair, the hero seated on it.
function seatedHero(x, y) {
  R(x - 3, y + 18, 7, 2, SHADOW);
  R(x - 2, y + 17, 5, 1, SHADOW2);
  blit(chairSprite(), x, y - 6);
  heroStill(x, y - 3);
}

function otherItem(camX, camY, add) {
  const o = rec(1 - cp);
  if (o.mode !== "play" && o.mode !== "crashing" && o.mode !== "over") return;
  const [x, y] = vp(o.x, o.y, camX, camY);
  if (x < -6 || x > W + 6 || y < -14 || y > H + 30) return;
  add(o.y, () => drawOther(x, y, camX, camY));
}

// Drawn with the other player's record, fire button, gear and palette.
function drawOther(x, y, camX, camY) {
  const mine = CAT;
  withP(1 - cp, () => {
    CAT = catOf(CHAR);
    try {
      if (s.lift) seatedHero(x, y);
      else {
        cur.globalAlpha = 0.7;
        skier(x, y);
        if (s.mode !== "play") drawFx(camX, camY);
        drawFlames(camX, camY);
      }
    } finally {
      cur.globalAlpha = 1;
      CAT = mine;
    }
  });
  partnerMark(x, y);
}

function indTri(pts, lw) {
  const c = INDC || { fill: "#ffffff", stroke: "#333" };
  cur.beginPath();
  cur.moveTo(pts[0], pts[1]);
  cur.lineTo(pts[2], pts[3]);
  cur.lineTo(pts[4], pts[5]);
  cur.lineTo(pts[0], pts[1]);
  cur.fillStyle = c.fill;
  cur.fill();
  cur.lineWidth = lw;
  cur.strokeStyle = c.stroke;
  cur.stroke();
}

function partnerMark(x, y) {
  const tx = clampN(x, 3, W - 3);
  const ty = clampN(y - 25, 3, H - 5);
  indTri([tx, ty + 2, tx - 2, ty - 1, tx + 2, ty - 1], 0.5);
}

function partnerArrow(camX, camY) {
  IND[cp] = null;
  const o = rec(1 - cp);
  if (o.mode !== "play" && o.mode !== "crashing") return;
  const [x, y] = vp(o.x, o.y, camX, camY);
  if (x >= 0 && x < W && y >= 0 && y < H) return;
  const up = o.y < s.y;
  IND[cp] = { txt: Math.abs(Math.round((o.y - s.y) / M)) + "m", up };
  const ax = clampN(x, 8, W - 8);
  if (up) indTri([ax, 4, ax - 2, 7, ax + 2, 7], 0.5);
  else indTri([ax, H - 5, ax - 2, H - 8, ax + 2, H - 8], 0.5);
}

function cabinItems(camX, camY, add) {
  const [x, y] = vp(CABIN.x, CABIN.y, camX, camY);
  if (x < -150 || x > W + 100 || y < -40 || y > H + 110) return;
  add(CABIN.y, () => cabin(x, y));
  add(CABIN.y + 23, () => {
    drawPicnic(x - 54, y + 23);
    if (isBirthday()) drawCake(x - 54, y + 13);
  });
  if (FLAG !== "none" && flagKnown(FLAG)) add(CABIN.y + 4, () => drawFlag(x - 44, y + 4));
}

function liftItems(camX, camY, add) {
  if (!LIFT.xs.length) return;
  for (let k = 0; k <= LIFT.n; k++) {
    const wy = LIFT.y0 + k * LIFT.sp;
    const [x, y] = vp(LIFT.xs[k], wy, camX, camY);
    if (x < -60 || x > W + 60 || y < -20 || y > H + 60) continue;
    const station = k === 0 || k === LIFT.n;
    add(wy, () => {
      if (station) bldgShadow(x, y, 17, 7, 3);
      blit(liftSprite(station), x, y);
      if (station) spinWheel(x, y - 31);
    });
  }
}

// Lanes that have begun at y, with their pole colour.
function lanesAt(y) {
  const out = [];
  LANES.forEach((l, i) => {
    if (y >= l.from) out.push({ c: l.at(y), hw: l.hw, col: POLE_COLS[i] });
  });
  return out;
}

function poleItems(camX, camY, add) {
  const end = laneEnd();
  const last = Math.min(camY + H + 20, end, TREE_END - 1);
  for (let y = Math.max(0, Math.ceil((camY - 40) / POLE_STEP) * POLE_STEP); y <= last; y += POLE_STEP) {
    if (y < LS) continue;
    lanePoles(lanesAt(y), y, camX, camY, add);
  }
  const ends = [[LS + 8, 2], [LS3 + 8, 1]];
  if (end < BCH0) ends.push([end, 3]);
  for (const [y, n] of ends) {
    if (y < camY - 40 || y > camY + H + 20) continue;
    const lanes = lanesAt(y);
    lanePoles(n === 1 ? lanes.slice(2) : n === 2 ? lanes.slice(0, 2) : lanes, y, camX, camY, add);
  }
  if (end >= BCH0 && BCH0 >= camY - 40 && BCH0 <= camY + H + 30) winnerFlags(camX, camY, add);
}

function lanePoles(lanes, y, camX, camY, add) {
  for (const l of lanes) {
    for (const side of [-1, 1]) {
      const [x, vy] = vp(l.c + side * l.hw, y, camX, camY);
      if (x < -10 || x > W + 10) continue;
      add(y, () => pole(x, vy, l.col));
    }
  }
}

function winnerFlags(camX, camY, add) {
  for (const l of lanesAt(BCH0)) {
    for (const side of [-1, 1]) {
      const [x, y] = vp(l.c + side * l.hw, BCH0, camX, camY);
      if (x < -40 || x > W + 40) continue;
      add(BCH0, () => winnerFlag(x, y, side, l.col));
    }
  }
}

function signItems(camX, camY, add) {
  for (const g of signsRange(camY - 30, camY + H + 40)) {
    const [x, y] = vp(g.x, g.y, camX, camY);
    if (x < -20 || x > W + 20 || y < -10 || y > H + 40) continue;
    const burn = s.sg ? s.sg[g.k] : undefined;
    add(g.y, () => trailSign(x, y, SIGN_LANES.indexOf(g.lane), burn));
  }
}

// Skiers of the other player show in this view only once it has seen them
// from outside, so none pops up in plain sight.
function npcAllowed(n, x, y) {
  const seen = NPC_SEEN[cp];
  if (seen.get(n)) return true;
  const inside = x >= 0 && x < W && y >= 0 && y < H;
  if (!inside) seen.set(n, true);
  return !inside;
}

function npcItems(camX, camY, add) {
  npcList(s.npcs, camX, camY, add, false);
  if (NP === 2) npcList(rec(1 - cp).npcs, camX, camY, add, true);
}

function npcList(list, camX, camY, add, others) {
  if (!Array.isArray(list)) return;
  for (const n of list) {
    const [x, y] = vp(n.x, n.y, camX, camY);
    if (x < -24 || x > W + 24 || y < -6 || y > H + 44) continue;
    if (others && !npcAllowed(n, x, y)) continue;
    add(n.y, () => npcAt(n, x, y));
  }
}

function npcAt(n, x, y) {
  const h = n.h || 0;
  if (h > 1) {
    const hw = Math.max(3, 5 - Math.floor(h / 8));
    R(x - hw, y, 2 * hw + 1, 2, "rgba(70,90,130,.26)");
  }
  npcDraw(n, x, y - Math.round(h));
  if (n.burn > 0 && !n.dead) burnFx(x, y - Math.round(h), Math.trunc(1000 * (n.vb || 1)));
}

function flyingItems(camX, camY, add) {
  for (const h of [s.heli, s.rsc]) {
    if (h && typeof h === "object") drawHeliShadow(h, camX, camY);
  }
  if (Array.isArray(s.wrecks)) {
    for (const w of s.wrecks) add(w.y, () => drawWreck(w, camX, camY));
  }
  const saw = s.cr && s.cr.saw;
  if (saw && typeof saw === "object") add(saw.y, () => drawCrashSaw(saw, camX, camY));
}

// Cables, chairs and riders; every chair in view, empty ones too.
function drawLiftCables(camX, camY) {
  if (!LIFT.xs.length) return;
  for (let r = 0; r < H; r++) {
    const wy = r + camY + 28;
    if (wy < LIFT.y0 || wy > LIFT.y1) continue;
    const lx = Math.round(liftX(wy)) - camX;
    for (const cx of [lx - 6, lx + 6]) {
      if (cx < -1 || cx > W) continue;
      R(cx + 0.5, r, 0.5, 1, gritCol("#2b3038", 2 * cx + 1, r, 91));
    }
  }
  const t = s.anim || 0;
  const own = s.lift && typeof s.lift === "object" ? s.lift.i : -1;
  for (let i = 0, n = chairCount(); i < n; i++) {
    const c = chairAt(i, t);
    if (i === own && c.up) continue;
    const x = Math.round(c.x) - camX;
    const y = Math.round(c.y - 6) - camY;
    if (x < -14 || x > W + 14 || y < -26 || y > H + 26) continue;
    drawChair(c, x, y);
  }
}

function drawChair(c, x, y) {
  blit(chairSprite(), x, y);
  R(x - 3, y + 24, 7, 2, SHADOW);
  R(x - 2, y + 23, 5, 1, SHADOW2);
  const hit = s.lb && s.lb[c.k];
  if (!riderOn(c.seed) || (hit && hit.fallen)) return;
  riderDraw(rider(c.seed), x, y, hit);
}

// Effects in their order.
function drawEffects(camX, camY) {
  drawFlames(camX, camY);
  drawSnow(camX, camY);
  if (Array.isArray(s.birds)) {
    for (const b of s.birds) drawOneBird(b, camX, camY);
  }
  drawGrenFx(camX, camY);
  if (s.mode === "crashing" || s.mode === "over") drawFx(camX, camY);
  drawAv(camX, camY);
  if (s.heli && typeof s.heli === "object") drawHeli(s.heli, camX, camY, false);
  if (s.rsc && typeof s.rsc === "object") drawHeli(s.rsc, camX, camY, true);
}

function drawWeather(camX, camY) {
  drawFog(camX, camY);
  drawRain(camX, camY);
  drawNight(camX, camY);
  drawAurora(camX, camY);
  for (const h of [s.heli, s.rsc]) if (h && typeof h === "object") drawSearch(h, camX, camY);
  drawBolt(camX, camY);
  drawFlash(camX, camY);
}
