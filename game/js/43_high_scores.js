// The best records, the daily bests, the High Scores panel and the reset
// that has to be held for ten seconds.

const HS_DAILY_SHOWN = 6;
const HOLD_MS = 10000;
const HOLD_TICK = 50;

function bestKey(diff) {
  return KP + (diff === "pro" ? "best" : "best-normal");
}

function saveHi() {
  lsSet(bestKey("pro"), JSON.stringify(HIP));
  lsSet(bestKey("normal"), JSON.stringify(HIN));
}

function saveSB() {
  lsSet(KP + "seedbest", JSON.stringify(SB));
}

function hsRow(label, value) {
  const row = document.createElement("div");
  row.className = "hsr";
  const a = document.createElement("span");
  a.textContent = label;
  const b = document.createElement("span");
  b.textContent = value;
  row.append(a, b);
  return row;
}

function hsBlock(title, seed, rec, score) {
  const box = document.createElement("div");
  box.className = "hsbk";
  const h = document.createElement("h3");
  h.textContent = title;
  box.append(h, hsRow("Seed", seed), hsRow("Player", rec.name || "\u2014"),
    hsRow("Distance", Math.floor(rec.dist || 0) + "m"), hsRow("Score", fmtN(score || 0)));
  return box;
}

// The daily bests most recently added, newest first. The map keeps the order
// in which its keys were first stored.
function dailyNewest() {
  return Object.keys(SB).slice(-HS_DAILY_SHOWN).reverse();
}

function renderHS() {
  const list = document.getElementById("hsl");
  if (!list) return;
  const blocks = [hsBlock("Normal", "Classic", HIN, HIN.style), hsBlock("Professional", "Classic", HIP, HIP.style)];
  for (const k of dailyNewest()) {
    const bar = k.indexOf("|");
    const e = SB[k];
    const title = k.slice(0, bar) === "pro" ? "Daily Runs (Pro)" : "Daily Runs";
    const seed = showDate(k.slice(bar + 1)).replace(/^Seed /, "");
    blocks.push(hsBlock(title, seed, e, e.pts));
  }
  list.replaceChildren(...blocks);
}

function resetHS() {
  HIN = { dist: 0, style: 0, name: "" };
  HIP = { dist: 0, style: 0, name: "" };
  HI = DIFF === "pro" ? HIP : HIN;
  SB = dict();
  saveSB();
  rec(0).noBest = 1;
  updWorldUI();
  renderHS();
  saveHi();
}

// A button whose action runs only after the primary button has been held
// down on it for ten seconds; anything else puts the label back.
function armReset(id, label, action) {
  const b = document.getElementById(id);
  if (!b) return;
  let timer = 0;
  let t0 = 0;
  const stop = () => {
    if (!timer) return;
    clearInterval(timer);
    timer = 0;
    b.textContent = label;
  };
  const show = (left) => {
    b.textContent = "Keep holding... " + (Math.ceil(left / 100) / 10).toFixed(1) + " s";
  };
  const tick = () => {
    const left = HOLD_MS - (performance.now() - t0);
    if (left > 0) {
      show(left);
      return;
    }
    stop();
    action();
  };
  b.addEventListener("pointerdown", (e) => {
    if (e.button !== 0 || timer) return;
    try {
      b.setPointerCapture(e.pointerId);
    } catch (err) {
      // a pointer without capture still counts until it leaves
    }
    t0 = performance.now();
    show(HOLD_MS);
    timer = setInterval(tick, HOLD_TICK);
  });
  for (const ev of ["pointerup", "pointercancel", "lostpointercapture"]) b.addEventListener(ev, stop);
  b.addEventListener("pointerleave", (e) => {
    if (!b.hasPointerCapture || !b.hasPointerCapture(e.pointerId)) stop();
  });
  const keys = (e) => {
    if (e.key !== " " && e.key !== "Enter") return;
    e.preventDefault();
    e.stopPropagation();
  };
  b.addEventListener("keydown", keys);
  b.addEventListener("keyup", keys);
}

function wireHS() {
  armReset("bRH", "Reset High Scores", resetHS);
}

wireHS();
