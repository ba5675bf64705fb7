// Screens of the overlay: start, pause (the settings panel), the panels
// behind it, and how the settings button moves between them.

const PANELS = ["stp", "rsp", "achp", "hsp", "thp", "scp", "scpv", "flp", "crp", "chp", "prp"];
const START_TEXTS = {
  title: "Ombel Hollen",
  intro: "Ski downhill, dodge trees and rocks, and launch off ramps. Every ramp is a random ombel trick for points.",
  controls: "Steer with your mouse. Press F to go fast, tap Space to hop, and hold Space or W to climb. Ramps launch random tricks.",
  start: "Start (Space)",
};
let WLC_HID = false;

function byId(id) {
  return typeof id === "string" ? document.getElementById(id) : id;
}

function showEl(id, on) {
  const e = byId(id);
  if (e) e.hidden = !on;
}

function shown(id) {
  const e = byId(id);
  return !!e && !e.hidden;
}

function setText(id, text) {
  const e = byId(id);
  if (e) e.textContent = text;
}

function anyPanel() {
  return PANELS.some(shown);
}

function closePanels() {
  for (const id of PANELS) showEl(id, false);
  showEl("qtw", false);
}

function ovTitle() {
  setText("ovH", PNAME ? "Welcome Back!" : START_TEXTS.title);
}

function nameShown() {
  ovTitle();
  setText("pas", PNAME);
}

function startTexts() {
  ovTitle();
  setText("ovT", START_TEXTS.intro);
  setText("ovC", START_TEXTS.controls);
  setText("go", START_TEXTS.start);
}

function audioSuspend() {
  if (AC && AC.state === "running") AC.suspend().catch(() => {});
}

function audioResume() {
  if (AC && AC.state === "suspended") AC.resume().catch(() => {});
}

function showSettings(paused) {
  showEl("bRR", paused);
  setText("bRG", "Return to Game");
  quitReset();
  showEl("stp", true);
  showEl("qtw", true);
  showEl("ov", true);
}

// Start column back, with the stats card when a run has ended.
function startColumnBack() {
  showEl("col", true);
  if (rec(0).mode === "over") {
    stsShow(true);
  }
}

function settingsClick() {
  if (anyPanel()) {
    closePanels();
    if (PAUSED) resumeGame();
    else if (WLC_HID) {
      WLC_HID = false;
      welcomeShow(true);
    } else startColumnBack();
    return;
  }
  if (LP() && !PAUSED && !shown("ov")) {
    pauseGame();
    return;
  }
  if (shown("wlc")) {
    welcomeShow(false);
    WLC_HID = true;
  }
  showEl("col", false);
  showEl("sts", false);
  showSettings(false);
}

function pauseGame() {
  if (PAUSED || !LP()) return;
  PAUSED = true;
  firing = false;
  upHeld = false;
  showEl("col", false);
  showSettings(true);
  audioSuspend();
}

function resumeGame() {
  if (!PAUSED) return;
  PAUSED = false;
  closePanels();
  showEl("col", true);
  showEl("ov", false);
  audioResume();
}

function returnToGame() {
  if (PAUSED) {
    resumeGame();
    return;
  }
  showEl("stp", false);
  showEl("qtw", false);
  if (WLC_HID) {
    WLC_HID = false;
    welcomeShow(true);
    return;
  }
  startColumnBack();
}

function panelBack(id) {
  showEl(id, false);
  showSettings(PAUSED);
}

function setPlayers(n) {
  NP = n === 2 ? 2 : 1;
  lsSet(KP + "players", String(NP));
  document.body.classList.toggle("two", NP === 2);
  setText("bPl", "Players: " + NP);
  showEl("p2hint", NP === 2);
  if (NP === 1) {
    for (const id of ["ind1", "ind2", "p2msg", "p2msg2", "p2ivm", "p2avd", "hud2", "wp1", "wp2", "sawc2"]) {
      showEl(id, false);
    }
  }
  resize();
  if (PL.some((r, i) => rec(i).mode !== "idle")) endRuns();
  finLayout(false);
}

// Both players back to idle records and the start screen.
function endRuns() {
  if (PAUSED) {
    PAUSED = false;
    audioResume();
  }
  stopMusic();
  firing = false;
  upHeld = false;
  PL = [fresh(), fresh()];
  cp = 0;
  s = PL[0];
  PIN[1] = inputIdle();
  startTexts();
  for (const id of ["sts", "msg", "msg2", "p2msg", "p2msg2"]) showEl(id, false);
  closePanels();
  showEl("col", true);
  showEl("ov", true);
}
