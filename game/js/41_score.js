// Style points for tricks and combos, and the score a run ends with.

const COMBO_GAP = 1.5;
const COMBO_MUL = 1.25;
const SEP_DOT = " \u00b7 ";

// Thousands separators are "," on every machine, whatever its language.
function fmtN(n) {
  const v = Math.round(Number(n) || 0);
  const t = String(Math.abs(v)).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return v < 0 ? "-" + t : t;
}

// m:ss.cc; rounded to hundredths first, so 119.996 s reads 2:00.00.
function fmtT(sec) {
  const c = Math.max(0, Math.round((Number(sec) || 0) * 100));
  const m = Math.floor(c / 6000);
  const rest = ((c - m * 6000) / 100).toFixed(2);
  return m + ":" + rest.padStart(5, "0");
}

// Absent fields of a fresh record count as 0.
function runScore(r) {
  const far = Math.max(r.y || 0, r.maxY || 0);
  const dist = Math.max(0, Math.floor(far / M));
  const pts = Math.round(r.style || 0);
  const time = r.t || 0;
  const avg = time > 0 ? dist / time : 0;
  const bonus = Math.min(1, Math.max(0, (avg - 20) / 22));
  const mult = Math.round((1 + bonus) * 100) / 100;
  const total = Math.round((dist + pts) * mult);
  return { dist, pts, avg, mult, total };
}

function chainValue(c) {
  return c.n >= 2 ? Math.round(c.raw * COMBO_MUL) : c.raw;
}

// A landed trick (name, pts, start time t0): it joins the open chain when it
// started at most 1.5 s after the last landing.
function comboLand(trick) {
  const pts = Math.round(trick.pts || 0);
  const name = String(trick.name || "");
  const started = trick.t0 == null ? s.t : trick.t0;
  let c = s.combo;
  if (c && started - c.at <= COMBO_GAP) {
    c.n += 1;
    c.raw += pts;
    c.names.push(name);
  } else {
    c = { n: 1, raw: pts, paid: 0, at: 0, names: [name] };
    s.combo = c;
  }
  const value = chainValue(c);
  const gain = value - c.paid;
  s.style = (s.style || 0) + gain;
  c.paid = value;
  c.at = s.t || 0;
  if (c.n < 2) {
    say(name + "! +" + gain, 1.5);
    return gain;
  }
  s.bestCombo = Math.max(s.bestCombo || 0, c.n);
  if (drunk > 0) unlock("drunkcombo");
  sayCombo(c, value);
  return gain;
}

function comboBreak() {
  s.combo = null;
}

// The combo box: its length, the tricks of the chain, and what it is worth.
function sayCombo(c, value) {
  const text = "Combo \u00d7" + c.n + "\n" + c.names.join(SEP_DOT) + "\n" + fmtN(value) + " points";
  say(text, 2.4);
}
