// The keyboard. Only keys without Ctrl, Alt or Meta are the game's: the
// page runtime's shortcuts use those. With two players the keyboard is
// player 1's.

const ARROWS = ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"];
// Panels whose Back button Escape presses while paused, in this order; the
// settings panel's way back is "Return to Game".
const ESC_PANELS = ["hsp", "achp", "scp", "flp", "crp", "chp", "prp", "rsp", "thp"];
const TEXT_INPUTS = ["text", "search", "number", "date", "email", "password", "tel", "url"];

function textField(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable || el.tagName === "TEXTAREA" || el.tagName === "SELECT") return true;
  return el.tagName === "INPUT" && TEXT_INPUTS.includes(String(el.type || "text").toLowerCase());
}

function isKey(e, ...names) {
  return names.includes(e.key);
}

function backOf(id) {
  if (id === "stp") return byId("bRG");
  const p = byId(id);
  if (!p) return null;
  return [...p.querySelectorAll("button")].find((b) => b.textContent.trim() === "Back") || null;
}

function pressBack(id) {
  const b = backOf(id);
  if (b) b.click();
  return !!b;
}

function ctlMute() {
  initAudio();
  setMute(!muted);
}

function ctlFast() {
  s.fast = !s.fast;
  fastBtnSync();
}

// "Fast (F)" looks pressed while player 1 goes fast.
function fastBtnSync() {
  const b = byId("bF");
  if (!b) return;
  const on = rec(0).mode === "play" && !!rec(0).fast;
  if (b.classList.contains("on") !== on) {
    b.classList.toggle("on", on);
    b.setAttribute("aria-pressed", on ? "true" : "false");
  }
}

function ctlFrag() {
  throwGrenade();
}

function escKey() {
  if (PAUSED) {
    for (const id of ESC_PANELS) if (shown(id)) return void pressBack(id);
    if (shown("stp")) pressBack("stp");
    return;
  }
  if (LP() && !shown("ov")) {
    pauseGame();
    return;
  }
  if (LP()) return;
  for (const id of ["achp", "scp"]) if (shown(id)) return void pressBack(id);
}

function fieldKey(e) {
  if (e.key !== "Enter" || e.repeat || e.target.id === "wnm") return;
  const m = rec(0).mode;
  if (PAUSED || m === "play" || m === "crashing") return;
  e.preventDefault();
  goP(0);
}

// A start request from the start or the result screen. The press that
// starts a run does nothing else.
function idleKey(e) {
  // Behind any open panel Space and Enter belong to its focused button.
  if (anyPanel()) return;
  const go = isKey(e, " ", "Enter");
  const el = document.activeElement;
  if (el && el.tagName === "BUTTON" && !go) return;
  const m = rec(0).mode;
  if (e.repeat || m === "crashing" || !(go || (m === "idle" && ARROWS.includes(e.key)))) return;
  if (m !== "idle" && m !== "over") return;
  if (go) e.preventDefault();
  goP(0);
}

function liftKey(e) {
  if (e.repeat) return;
  if (isKey(e, "g", "G")) ctlFrag();
  else if (isKey(e, " ", "Enter", "ArrowDown", "ArrowUp", "s", "S", "w", "W")) {
    if (e.key === "Enter") e.preventDefault();
    liftOff();
  }
}

function runKey(e) {
  if (isKey(e, "ArrowLeft", "a", "A")) turn(-1);
  else if (isKey(e, "ArrowRight", "d", "D")) turn(1);
  else if (isKey(e, "ArrowDown", "s", "S")) steerStraight();
  else if (e.key === " " && SCARF === "camera") takePhoto();
  else if (isKey(e, "ArrowUp", "w", "W", " ")) upPress(true);
  else if (isKey(e, "f", "F")) ctlFast();
  else if (isKey(e, "g", "G")) ctlFrag();
}

function keyDown(e) {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  if (textField(e.target)) {
    fieldKey(e);
    return;
  }
  if (e.key === "Escape") {
    e.preventDefault();
    escKey();
    return;
  }
  if (isKey(e, "m", "M")) {
    if (!e.repeat) ctlMute();
    return;
  }
  if (PAUSED) return;
  // Space on a panel's focused button presses it.
  if ((e.key === " " && !anyPanel()) || ARROWS.includes(e.key)) e.preventDefault();
  if (s.mode !== "play") {
    idleKey(e);
    return;
  }
  if (s.lift) {
    liftKey(e);
    return;
  }
  if (e.repeat) return;
  runKey(e);
}

// Releasing is always safe, modifiers or not: a held W must not stick
// because Ctrl went down meanwhile.
function keyUp(e) {
  if (e.key === " " && !PAUSED && !anyPanel() && !textField(e.target)) e.preventDefault();
  if (isKey(e, "ArrowUp", "w", "W", " ")) upPress(false);
}

function keysWire() {
  window.addEventListener("keydown", keyDown);
  window.addEventListener("keyup", keyUp);
  click("bF", () => {
    if (rec(0).mode === "play") ctlFast();
  });
  click("bM", ctlMute);
  click("bG", ctlFrag);
}
