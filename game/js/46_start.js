// The start screen's choices (difficulty and world) and the result layout
// that moves the title, the result line and the Start button around the
// stats card.

const DIFF_INFO = {
  normal: "Normal: No avalanche. Just you and the slope.",
  pro: "Professional: An avalanche chases you after 1,500m.",
};
const WORLD_BTNS = [["wC", "classic", "Classic"], ["wD", "daily", "Daily"], ["wX", "custom", "Custom"]];
const DIFF_BTNS = [["dN", "normal", "Normal"], ["dP", "pro", "Professional"]];

// The result line lives in the card while the result shows; the card may be
// rebuilt, so the element is kept here.
let OVR = null;
let FIN_ON = false;
// Where the moved elements live in the start layout.
const HOMES = new Map();

function markBtn(id, label, on) {
  const b = document.getElementById(id);
  if (!b) return;
  b.textContent = (on ? "\u2713 " : "") + label;
  b.classList.toggle("sel", on);
  b.setAttribute("aria-pressed", on ? "true" : "false");
}

function setDiff(d) {
  DIFF = d === "pro" ? "pro" : "normal";
  lsSet(KP + "diff2", DIFF);
  HI = DIFF === "pro" ? HIP : HIN;
  diffUI();
  hudNow();
  updWorldUI();
}

function diffUI() {
  for (const [id, v, label] of DIFF_BTNS) markBtn(id, label, DIFF === v);
  setText("dInfo", DIFF_INFO[DIFF]);
}

function mdy(key) {
  return showDate(key.replace(/^Daily /, ""));
}

function worldLine() {
  if (WORLD.mode !== "daily") return "Classic: The original course.";
  const key = worldKey();
  let t = "Daily seed: " + mdy(key) + " (" + (DIFF === "pro" ? "Professional" : "Normal") + ")";
  const best = SB[DIFF + "|" + key];
  return t + (best && best.dist > 0 ? ". Best " + thou(best.dist) + "m." : ".");
}

function updWorldUI() {
  for (const [id, v, label] of WORLD_BTNS) markBtn(id, label, WORLD.mode === v);
  const custom = WORLD.mode === "custom";
  showEl("seed", custom);
  showEl("wInfo", !custom);
  const f = document.getElementById("seed");
  if (f && f.value !== WORLD.custom) f.value = WORLD.custom;
  setText("wInfo", worldLine());
}

function setWorld(mode) {
  WORLD.mode = WORLD_MODES.includes(mode) ? mode : "classic";
  worldChanged();
}

function seedInput(f) {
  const v = f.value.replace(/\D/g, "").slice(0, 24);
  if (v !== f.value) f.value = v;
  WORLD.custom = v;
  worldChanged();
}

function resultLine() {
  if (!OVR) OVR = document.getElementById("ovR");
  return OVR;
}

function stInfo(text) {
  const r = resultLine();
  if (!r) return;
  r.textContent = text || "";
  r.hidden = !text;
  if (FIN_ON) placeHS();
}

// The result line goes right after the score tile of the card.
function placeHS() {
  const r = resultLine();
  const card = document.getElementById("stsb");
  if (!r || !card) return;
  const tile = card.firstElementChild;
  if (tile && tile !== r) tile.after(r);
  else if (!tile) card.prepend(r);
}

function finLayout(on, one = NP !== 2) {
  const stk = document.getElementById("stk");
  const sts = document.getElementById("sts");
  const h = document.getElementById("ovH");
  const go = document.getElementById("go");
  const ttl = document.getElementById("ttl");
  const r = resultLine();
  FIN_ON = !!on;
  if (!stk || !sts || !h || !go || !ttl) return;
  stk.classList.toggle("fin", FIN_ON);
  stk.classList.toggle("fin2", FIN_ON && !one);
  if (FIN_ON) {
    for (const e of [h, r, go]) if (e && !HOMES.has(e)) HOMES.set(e, [e.parentNode, e.nextSibling]);
    sts.prepend(h);
    placeHS();
    document.getElementById("dlg2").appendChild(go);
  } else {
    for (const [e, [parent, next]] of HOMES) {
      if (next && next.parentNode === parent) parent.insertBefore(e, next);
      else parent.appendChild(e);
    }
    HOMES.clear();
  }
  showEl("dlg", !FIN_ON);
  showEl("ttl", !FIN_ON);
}

// The card shows only while player 1's run is over.
function stsShow(on) {
  const over = rec(0).mode === "over";
  showEl("sts", !!on && over);
  if (on && over && FIN_ON) placeHS();
}

function wireStart() {
  for (const [id, v] of DIFF_BTNS) click(id, () => setDiff(v));
  for (const [id, v] of WORLD_BTNS) click(id, () => setWorld(v));
  const f = document.getElementById("seed");
  if (f) f.addEventListener("input", () => seedInput(f));
  diffUI();
  updWorldUI();
}
