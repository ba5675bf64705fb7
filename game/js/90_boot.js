// Start-up, in order: stored state, view, profiles, then the loop.

function readStored() {
  WORLD = readWorld();
  SB = readSeedBest();
  VF = readVpos() / 100;
  VS = readVol(KP + "vsfx");
  VM = readVol(KP + "vmus");
  FIRST_RUN = readFirstRun();
  if (FIRST_RUN) lsSet(KP + "welcome", "1");
  NAME0 = readName();
  readBests();
  readSettings();
  FLAG0 = readFlag(KP + "flag");
  PROF = readProfiles();
  LEGACY = readLegacy();
  P2G = readP2Gear();
  P2FLAG = readFlag(KP + "p2flag");
  SLOTS = readSlots();
  THEME = readThemeId();
}

function makeP2Boxes() {
  for (const id of ["msg", "msg2", "ivm", "avd"]) {
    if (document.getElementById("p2" + id)) continue;
    const b = document.createElement("div");
    b.id = "p2" + id;
    b.className = "win p2";
    b.setAttribute("role", "status");
    b.hidden = true;
    document.body.appendChild(b);
  }
}

function click(id, fn) {
  const b = document.getElementById(id);
  if (!b) return;
  b.addEventListener("click", (e) => {
    fn(e);
    if (b.isConnected && b.blur) b.blur();
  });
}

function wireScreens() {
  click("go", () => goP(0));
  click("bT", settingsClick);
  click("bRG", returnToGame);
  click("bRR", resetRun);
  click("bSw", openProf);
  click("prb", () => panelBack("prp"));
  click("wgo", welcomeGo);
  click("bQt", () => quitClick(document.getElementById("bQt")));
  click("bQt2", () => quitClick(document.getElementById("bQt2")));
  const w = document.getElementById("wnm");
  if (w) w.addEventListener("keydown", fieldKeys(welcomeGo, null));
  setInterval(() => {
    const b = document.getElementById("bT");
    if (b) b.classList.toggle("on", anyPanel());
  }, 60);
}

function wireWindow() {
  window.addEventListener("resize", resize);
  window.addEventListener("blur", holdsOff);
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) audioSuspend();
    else if (!PAUSED) audioResume();
  });
}

function fadeInLayer() {
  const f = document.getElementById("fadeIn");
  if (f) f.addEventListener("animationend", () => f.remove());
}

function boot() {
  migrateKeys();
  readStored();
  NP = readPlayers();
  document.body.classList.toggle("two", NP === 2);
  resize();
  readTheme();
  makeP2Boxes();
  profInit();
  const f = document.getElementById("nm");
  if (f) f.value = PNAME;
  loadProfile(PNAME);
  setTheme(THEME);
  PL[0] = fresh();
  s = PL[0];
  wireScreens();
  wireStart();
  wireSettings();
  wireWindow();
  keysWire();
  pointerWire();
  padsWire();
  requestAnimationFrame(frame);
  startTexts();
  nameShown();
  if (FIRST_RUN) welcomeShow(true);
  fadeInLayer();
}

boot();
