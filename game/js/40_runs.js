// Starting and restarting runs.

let DROP_FRAGS = false;

function start() {
  if (WELCOME_ON) return;
  const f = document.getElementById("nm");
  const name = cutName(f ? f.value : "") || DEFAULT_NAME;
  setName(name);
  loadProfile(name);
  nameShown();

  initAudio();
  startMusic();
  upHeld = false;
  upT = 0;
  const carry = DROP_FRAGS ? 0 : rec(0).gren | 0;
  DROP_FRAGS = false;
  if (DIFF_PEND) {
    setDiff(DIFF_PEND);
    DIFF_PEND = null;
  }
  applyWorld();
  finLayout(false);

  s = fresh();
  PL[0] = s;
  initRun(s, carry);
  for (const id of ["sts", "ov", "msg", "msg2"]) showEl(id, false);

  if (NP === 2) {
    withP(1, () => {
      s = fresh();
      s.noBest = 1;
      initRun(s, 0);
      firing = false;
      upHeld = false;
      upT = 0;
      padDir = 0;
    });
    PPREV[1] = null;
    for (const id of ["p2msg", "p2msg2", "p2ivm", "p2avd", "wp1", "wp2"]) showEl(id, false);
    unlock("fren");
  }
  showWorldLabel(0);
  if (NP === 2) showWorldLabel(1);
}

function showWorldLabel(i) {
  const r = rec(i);
  if (!r.world) return;
  const label = showDate(r.world);
  withP(i, () => say2(label, 2.5, "low"));
}

function initRun(r, frags) {
  r.gren = frags | 0;
  r.diff = DIFF;
  r.mode = "play";
  r.foxOn = Math.random() < 0.02;
  if (WORLD.mode === "daily" || WORLD.mode === "custom") {
    r.world = worldKey();
    r.noBest = 1;
  }
  if (TURBO) {
    r.turbo = 1;
    r.noBest = 1;
    r.v = 60 * M;
    r.fast = true;
  }
  return r;
}

function goP(i) {
  if (NP === 1) {
    start();
    return;
  }
  const busy = (m) => m === "play" || m === "crashing";
  const me = rec(i).mode;
  const other = rec(1 - i).mode;
  if (me === "over" && busy(other)) restartP(i);
  else if (!busy(me) && !busy(other)) start();
}

function restartP(i) {
  withP(i, () => {
    const frags = s.gren | 0;
    s = fresh();
    if (i === 1) s.noBest = 1;
    initRun(s, frags);
    upHeld = false;
    firing = false;
    upT = 0;
    showEl(MS("msg"), false);
    showEl(MS("msg2"), false);
  });
  showWorldLabel(i);
  showEl("wp" + (i + 1), false);
  initAudio();
  audioResume();
}

function resetRun() {
  resumeGame();
  DROP_FRAGS = true;
  start();
}
