// The two message lines of each player: the main line at the bottom and the
// second line near the skier, low, or beside the main line; and the layout
// that keeps them clear of the floating boxes. Styles are written only when
// they change, since this runs every HUD refresh. Safe-area insets come
// from the style sheet (margins), so the places here are plain pixels.

const SAY2_LOW = [
  "Invincible for", "Timber!", "Chainsaw recharged", "Fire helicopter destroyed", "Rescue helicopter destroyed",
  "Drone destroyed", "Roast bird", "Frag! G", "Nothing to hit", "No helicopter nearby", "Rip and Tear",
  "Fire rescue has been dispatched", "Close one", "Whisker", "Too close for comfort", "Nice dodge",
  "Barely made it", "Splinters missed", "Slippery ombel", "That was a fluff", "Smooth squeeze", "Rock-solid",
  "Thread the needle", "Not even a scratch", "Evil Ombel", "Headshot", "Forest fire", "Lightning struck",
  "Helicopter dispatched", "A drone is coming", "That hill is far too steep",
];
const MSG_GAP = 6;
const MSG_BOTTOM = 36;
const SAY2_LOW_BOTTOM = 104;
const SAY2_NARROW_BOTTOM = 64;
// Boxes the main line must stay above.
const MAIN_AVOID = ["bG", "sawc", "sawc2", "pad", "stk", "ind1", "ind2"];
// Boxes a second line near the skier must stay below.
const SIDE_AVOID = ["hud", "hud2", "ivm", "avd", "p2ivm", "p2avd", "sawc", "sawc2", "bac", "bG"];
const MSG_IDS = ["msg", "msg2", "p2msg", "p2msg2"];

// Where each second line was asked to go: "", "low", "side" or "narrow"
// (a narrowed box centred low, for the Kippah's verse), per element id.
const SAY2_AT = Object.create(null);

function dogify(text) {
  return String(text).replace(/(\ban(\s+))?(ombel)/gi, (m, an, gap, o) => {
    const lead = an ? an[0] + gap : "";
    return lead + (o[0] === "O" ? "Dog" : "dog");
  });
}

function sayText(text) {
  return cp === 1 ? dogify(text) : String(text);
}

// Style writes that skip values already there.
function setSt(e, prop, v) {
  if (e.style[prop] !== v) e.style[prop] = v;
}

function setCls(e, name, on) {
  if (e.classList.contains(name) !== on) e.classList.toggle(name, on);
}

// Horizontal centre of player k's half, in px.
function halfX(k = cp) {
  const w = window.innerWidth;
  if (NP !== 2) return w / 2;
  return k === 1 ? w * 0.75 : w * 0.25;
}

function say(text, secs) {
  const e = MS("msg");
  if (!e) return;
  e.textContent = sayText(text);
  s.msgT = secs;
  setSt(e, "top", "");
  setSt(e, "transform", "translateX(-50%)");
  e.hidden = false;
  mainAvoid(e, cp);
}

function say2Low(text) {
  if (/\b\d{2}\/\d{2}\/\d{4}\b/.test(text)) return true;
  return SAY2_LOW.some((p) => text.startsWith(p));
}

// Top of a second line near the skier, and whether it is centred there or
// starts 140 px right of the centre. The skier sits at VF of the height.
function say2Spot(text) {
  const base = Math.max(52, Math.round(VF * window.innerHeight - 17 * PIX - 46));
  const drop = say2Low(text) ? 8 : 0;
  if (base - 46 >= 52) return { top: base - 46 + drop, centred: true };
  if (NP === 2) return { top: base + 46 + drop, centred: true };
  return { top: base + drop, centred: false };
}

function say2(text, secs, where) {
  const e = MS("msg2");
  if (!e) return;
  const t = sayText(text);
  e.textContent = t;
  s.msg2T = secs;
  const at = where === "low" || where === "side" || where === "narrow" ? where : "";
  const spot = at ? { top: 0, centred: true } : say2Spot(t);
  SAY2_AT[e.id] = { at, top: spot.top, centred: spot.centred };
  setSt(e, "opacity", "");
  setCls(e, "narrow", at === "narrow");
  e.hidden = false;
  if (at === "low" || at === "narrow") say2Bottom(e, at === "low" ? SAY2_LOW_BOTTOM : SAY2_NARROW_BOTTOM);
  else if (at === "side") sidePop(e, cp);
  else {
    setSt(e, "bottom", "");
    sideAvoid(e, cp);
  }
}

function say2Bottom(e, bottom) {
  setSt(e, "left", halfX() + "px");
  setSt(e, "top", "");
  setSt(e, "bottom", bottom + "px");
  setSt(e, "transform", "translateX(-50%)");
}

// A second line beside the main line: just above it when it shows, else in
// its place.
function sidePop(e, k = cp) {
  const main = document.getElementById(e.id.replace("msg2", "msg"));
  setSt(e, "left", halfX(k) + "px");
  setSt(e, "top", "");
  setSt(e, "transform", "translateX(-50%)");
  if (main && !main.hidden) {
    const r = main.getBoundingClientRect();
    setSt(e, "bottom", Math.round(window.innerHeight - r.top + MSG_GAP) + "px");
    return;
  }
  setSt(e, "bottom", MSG_BOTTOM + "px");
}

function rectOf(id) {
  const e = document.getElementById(id);
  if (!e || e.hidden || !e.isConnected) return null;
  const r = e.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return null;
  return r;
}

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

function box(left, top, w, h) {
  return { left, top, right: left + w, bottom: top + h, width: w, height: h };
}

// Main line: from its own place, up to four times lifted to 6 px above
// whatever it covers; written once.
function mainAvoid(e, k) {
  const r0 = e.getBoundingClientRect();
  const ih = window.innerHeight;
  let bottom = MSG_BOTTOM;
  const avoid = MAIN_AVOID.map(rectOf).filter(Boolean);
  const cx = halfX(k);
  for (let i = 0; i < 4; i++) {
    const r = box(cx - r0.width / 2, ih - bottom - r0.height, r0.width, r0.height);
    const hit = avoid.find((b) => overlaps(r, b));
    if (!hit) break;
    bottom = Math.round(ih - hit.top + MSG_GAP);
  }
  setSt(e, "left", cx + "px");
  setSt(e, "bottom", bottom + "px");
}

// A second line near the skier: from its own spot, down below the boxes it
// covers, but never over the skier; then to the right of the box, or faded
// when there is no room there either.
function sideAvoid(e, k) {
  const at = SAY2_AT[e.id];
  if (!at || at.at) return;
  const r0 = e.getBoundingClientRect();
  const w = r0.width;
  const h = r0.height;
  const cx = halfX(k);
  const ih = window.innerHeight;
  const avoid = SIDE_AVOID.map(rectOf).filter(Boolean)
    .concat(MSG_IDS.filter((id) => id !== e.id).map(rectOf).filter(Boolean));
  const zone = box(cx - 10 * PIX, VF * ih - 19 * PIX, 20 * PIX, 27 * PIX);
  let left = at.centred ? cx - w / 2 : cx + 140;
  let top = at.top;
  let opacity = "";
  let shifted = false;
  for (let i = 0; i < 8; i++) {
    const hit = avoid.find((b) => overlaps(box(left, top, w, h), b));
    if (!hit) break;
    const down = hit.bottom + MSG_GAP;
    if (!overlaps(box(left, down, w, h), zone)) {
      top = Math.round(down);
      continue;
    }
    if (window.innerWidth - hit.right - MSG_GAP >= w) {
      left = Math.round(hit.right + MSG_GAP);
      shifted = true;
    } else opacity = "0.35";
    break;
  }
  const centred = at.centred && !shifted;
  setSt(e, "top", top + "px");
  setSt(e, "left", (centred ? cx : left) + "px");
  setSt(e, "transform", centred ? "translateX(-50%)" : "none");
  setSt(e, "opacity", opacity);
}

function popLayout() {
  const two = NP === 2;
  for (const [id, k] of [["msg", 0], ["p2msg", 1]]) {
    const e = document.getElementById(id);
    if (e && !e.hidden && (k === 0 || two)) mainAvoid(e, k);
  }
  for (const [id, k] of [["msg2", 0], ["p2msg2", 1]]) {
    const e = document.getElementById(id);
    if (!e || e.hidden || (k === 1 && !two)) continue;
    if (SAY2_AT[id] && SAY2_AT[id].at === "side") sidePop(e, k);
    else sideAvoid(e, k);
  }
}
