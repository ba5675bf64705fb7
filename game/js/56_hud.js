// The HUD and the small readouts over the game view, refreshed at most ten
// times a second. Texts and styles are written only when they change.

const HUD_EVERY = 0.1;
const AV_RED = "#ff9c9c";
const AV_YELLOW = "#ffe08a";
const AV_GREY = "#c0c0c0";
const TSUNAMI_Y = 100050 * M;
const RD_STEP = 46;
const P2_GAP = 6;

let HUD_T = 0;
let HUD_FIRST = true;

// Whole numbers with commas, whatever the locale.
function thou(n) {
  const v = Math.round(Number(n) || 0);
  const t = String(Math.abs(v)).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return v < 0 ? "-" + t : t;
}

function putText(id, text) {
  const e = byId(id);
  if (e && e.textContent !== text) e.textContent = text;
}

function putShown(id, on) {
  const e = byId(id);
  if (e && e.hidden === on) e.hidden = !on;
}

function liveRun(r) {
  return r.mode === "play" || r.mode === "crashing";
}

// Gap to the avalanche front in whole metres, or null without one.
function avGap(r) {
  if (!r || !r.av || typeof r.av.y !== "number") return null;
  return Math.max(0, Math.floor((r.y - r.av.y) / M));
}

function avColour(m) {
  if (m < 25) return AV_RED;
  if (m < 50) return AV_YELLOW;
  return AV_GREY;
}

function hudNow() {
  HUD_T = 0;
}

function hud(dt) {
  HUD_T -= dt || 0;
  if (HUD_T > 0) return;
  HUD_T = HUD_EVERY;
  if (HUD_FIRST) {
    HUD_FIRST = false;
    for (const id of ["bT", "bF", "bM"]) showEl(id, true);
    drawGear();
  }
  const two = NP === 2;
  const ovOn = shown("ov");
  putShown("hud", !(two && ovOn));
  putShown("hud2", two && !ovOn);
  const pl = document.querySelector("#hud .hpl");
  if (pl && pl.hidden === two) pl.hidden = !two;
  hudOne("");
  if (two) withP(1, () => hudOne("2"));
  else for (const id of ["sawc2", "p2ivm", "p2avd"]) putShown(id, false);
  hudAv(two);
  hudP1();
  popLayout();
}

function hudOne(suf) {
  putText("hT" + suf, fmtT(s.t || 0));
  putText("hD" + suf, Math.max(0, Math.floor(s.y / M)) + "m");
  putText("hS" + suf, Math.round((s.v || 0) / M) + "m/s");
  putText("hP" + suf, thou(s.style || 0));
  const fire = flameOk() && (s.burnAll || 0) > 0;
  putShown("hBr" + suf, fire);
  if (fire) putText("hB" + suf, String(s.treesBurnt || 0));
  const live = liveRun(s);
  const saw = live && sawOk();
  const sawId = suf ? "sawc2" : "sawc";
  putShown(sawId, saw);
  if (saw) putText(sawId, "Chainsaw: " + sawLeft() + " / 5");
  const inv = live && (s.inv || 0) > 0;
  const ivm = MS("ivm");
  putShown(ivm, inv);
  if (inv) putText(ivm, "Invincible " + s.inv.toFixed(1) + "s");
  const gap = live ? avGap(s) : null;
  const avd = MS("avd");
  putShown(avd, gap !== null);
  if (gap !== null) {
    const name = s.av.y > TSUNAMI_Y ? "Tsunami" : "Avalanche";
    putText(avd, name + " " + gap + (NP === 2 ? "m" : "m behind"));
  }
  if (suf) p2Stack();
  else if (ivm) setSt(ivm, "top", gap !== null ? "52px" : "");
}

// Both avalanche boxes take the colour of the smaller gap.
function hudAv(two) {
  const gaps = [0, 1].filter((i) => i === 0 || two).map((i) => (liveRun(rec(i)) ? avGap(rec(i)) : null))
    .filter((g) => g !== null);
  if (!gaps.length) return;
  // Out of danger the box takes the look's own face (#c0c0c0 in the
  // classic one).
  const bg = avColour(Math.min(...gaps));
  const warn = bg !== AV_GREY;
  for (const id of ["avd", "p2avd"]) {
    const e = byId(id);
    if (!e) continue;
    setSt(e, "background", warn ? bg : "");
    setCls(e, "warn", warn);
  }
}

// Player 1's bottom-left stack: the Inventory button, then the chainsaw and
// drunkenness readouts above it.
function hudP1() {
  const frags = rec(0).gren | 0;
  const b = byId("bG");
  putShown(b, frags > 0);
  if (frags > 0) putText(b, "Inventory: " + frags + (frags === 1 ? " Frag" : " Frags"));
  let y = 10;
  for (const id of ["bG", "sawc", "bac"]) {
    const e = byId(id);
    if (!e || e.hidden) continue;
    setSt(e, "bottom", y + "px");
    y += RD_STEP;
  }
}

// Player 2's readouts sit under his HUD, 6 px apart.
function p2Stack() {
  const h = byId("hud2");
  if (!h || h.hidden) return;
  let top = h.getBoundingClientRect().bottom + P2_GAP;
  for (const id of ["p2ivm", "p2avd", "sawc2"]) {
    const e = byId(id);
    if (!e || e.hidden) continue;
    setSt(e, "top", Math.round(top) + "px");
    top += e.getBoundingClientRect().height + P2_GAP;
  }
}

// The partner labels belong to the HUD's markup; the drawing places them.
(function makeIndicators() {
  for (const id of ["ind1", "ind2"]) {
    if (document.getElementById(id)) continue;
    const e = document.createElement("div");
    e.id = id;
    e.className = "win ind";
    e.hidden = true;
    document.body.appendChild(e);
  }
})();
