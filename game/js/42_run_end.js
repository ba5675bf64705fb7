// The end of a run: records and daily bests, the title and result line, the
// stats card, and the two-player result.

const CARD_TICK = "\u2713 ";

function busyMode(m) {
  return m === "play" || m === "crashing";
}

function realDist(r) {
  return Math.max(0, Math.floor(Math.max(r.y || 0, r.maxY || 0) / M));
}

function tsunamiOf(r) {
  return r.cause === "avalanche" && !!r.av && r.av.y >= BCH1;
}

// The front rolls over him.
function avBury() {
  if (s.av) s.av.y = s.y + 14;
  sfx("crash");
}

function over(cause) {
  if (s.mode === "over") return;
  beerReset();
  s.cause = cause;
  if (NP === 2 && cp === 1) {
    s.mode = "over";
    if (cause === "avalanche") avBury();
    showEl(MS("msg"), false);
    showEl(MS("msg2"), false);
    twoOver();
    return;
  }
  const line = recordRun();
  const tsu = tsunamiOf(s);
  s.mode = "over";
  if (!(NP === 2 && busyMode(rec(1).mode))) stopMusic();
  if (cause === "avalanche") {
    avBury();
    unlock("buried");
  }
  setText("ovH", tsu ? "Swept Under" : cause === "avalanche" ? "Buried!" : "Wipeout!");
  stInfo(line);
  showEl(MS("msg"), false);
  showEl(MS("msg2"), false);
  if (NP === 2) {
    twoOver();
    return;
  }
  renderStats(cause, tsu, false);
  finLayout(true, true);
  setText("go", "Restart run (Space)");
  showEl("ov", true);
  cardShow();
}

function cardShow() {
  stsShow(true);
}

// Player 1's records; returns the result line. A run with noBest leaves the
// all-time records alone, but a Daily run still counts for its day, with
// the distance really reached.
function recordRun() {
  const real = realDist(s);
  const dist = s.noBest ? 0 : real;
  const total = runScore(s).total;
  let line = "";
  if (dist > HI.dist) {
    HI.dist = dist;
    HI.name = PNAME;
    line = "New high score, " + PNAME + "!";
  }
  if (!s.noBest && total > HI.style) HI.style = total;
  saveHi();
  if (!s.world || !String(s.world).startsWith("Daily")) return line;
  const k = (s.diff || DIFF) + "|" + s.world;
  const e = SB[k] || (SB[k] = { dist: 0, pts: 0, name: "" });
  let day = false;
  if (real > e.dist) {
    e.dist = real;
    e.name = PNAME;
    day = true;
  }
  if (total > e.pts) e.pts = total;
  saveSB();
  updWorldUI();
  renderHS();
  if (!line && day) line = "New best for " + showDate(s.world) + ", " + PNAME + "!";
  return line;
}

// While one player still runs, the finished one gets a small box; once
// neither runs, the overlay shows both side by side.
function twoOver() {
  const busy = [0, 1].map((i) => busyMode(rec(i).mode));
  if (busy[0] || busy[1]) {
    for (const i of [0, 1]) if (!busy[i] && rec(i).mode === "over") showWP(i);
    return;
  }
  stopMusic();
  showEl("wp1", false);
  showEl("wp2", false);
  const t = [0, 1].map((i) => runScore(rec(i)).total);
  setText("ovH", t[0] === t[1] ? "Tied" : t[0] > t[1] ? "Player 1 wins!" : "Player 2 wins!");
  stInfo("");
  setText("ovC", "Press Space or X to race again.");
  const cols = [0, 1].map((i) => {
    const col = cardEl("div", "stcol");
    const r = rec(i);
    col.append(cardEl("h3", "", "Player " + (i + 1)), withP(i, () => renderStats(r.cause, tsunamiOf(r), true)));
    return col;
  });
  const box = document.getElementById("stsb");
  if (box) box.replaceChildren(...cols);
  finLayout(true, false);
  setText("go", "Race again (Space)");
  showEl("ov", true);
  cardShow();
}

function showWP(i) {
  const box = document.getElementById("wp" + (i + 1));
  if (!box) return;
  const r = rec(i);
  const sc = runScore(r);
  const line = fmtN(sc.dist) + "m" + SEP_DOT + fmtN(sc.total) + " pts" + SEP_DOT + fmtT(r.t);
  box.replaceChildren(cardEl("b", "", r.cause === "avalanche" ? "Buried!" : "Wipeout!"), cardEl("div", "", line));
  box.hidden = false;
}

function cardEl(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}

// Shown values never carry markup characters, even as text.
function cardText(v) {
  return String(v).replace(/[<>&]/g, "");
}

function cardTile(cls, label, value) {
  const t = cardEl("div", cls);
  t.append(cardEl("span", "stl", label), cardEl("span", "stv", cardText(value)));
  return t;
}

function endedBy(cause, tsu) {
  if (tsu) return "Tsunami";
  if (cause === "avalanche") return "Avalanche";
  return s.endBy || "Crash";
}

// Rows that show only when they hold something.
function optionalRows() {
  const air = (s.airT || 0).toFixed(1);
  const climbed = Math.round((s.climbed || 0) / M);
  return [
    ["Air time", Number(air) ? air + "s" : ""],
    ["Tricks landed", s.tricks],
    ["Best combo", (s.bestCombo || 0) > 1 ? s.bestCombo + " tricks" : ""],
    ["Bunny hops", s.hops],
    ["Climbed", climbed ? climbed + "m" : ""],
    ["Lift rides", s.liftRides],
    ["People set on fire", s.cookedRun],
    ["Trees burned", s.burnAll],
    ["Birds roasted", s.birdsBurnt],
    ["Helicopters downed", s.heliKills],
    ["Near misses", s.nearMiss],
  ].filter(([, v]) => v);
}

// The stats card of the swapped-in player. With `only` it is returned
// without being put into the card.
function renderStats(cause, tsu, only) {
  const sc = runScore(s);
  const card = cardEl("div", "stc");
  card.append(cardTile("sts1", "Score", fmtN(sc.total)));
  const small = cardEl("div", "sts3");
  small.append(cardTile("stt", "Distance", sc.dist + "m"), cardTile("stt", "Time", fmtT(s.t)),
    cardTile("stt", "Top speed", ((s.topV || 0) / M).toFixed(1) + "m/s"));
  card.append(small);
  const grid = cardEl("div", only ? "stg one" : "stg");
  const rows = [
    ["Ended by", endedBy(cause, tsu)],
    ["Average speed", sc.avg.toFixed(1) + "m/s"],
    ["Trick points", fmtN(sc.pts)],
    ["Speed bonus", "\u00d7" + sc.mult.toFixed(2)],
  ].concat(optionalRows());
  for (const [k, v] of rows) grid.append(cardTile("str", k, v));
  card.append(grid);
  const got = Array.isArray(s.achRun) ? s.achRun : [];
  if (got.length) {
    const a = cardEl("div", "sta");
    a.append(cardEl("h4", "", "Achievements unlocked (" + got.length + ")"));
    for (const t of got) a.append(cardEl("div", "str", CARD_TICK + cardText(t)));
    card.append(a);
  }
  if (only) return card;
  // In the card itself the score tile comes first, so the result line can
  // go right after it.
  const box = document.getElementById("stsb");
  if (box) box.replaceChildren(...card.children);
  return box;
}
