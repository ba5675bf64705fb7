// Cost of one frame's skiing inside the game page: the pad poll, a pointer
// move and now and then a key press, then `update`, at top speed through
// the densest forest and riding the lift. The two scenes take turns, rep
// by rep, so a slow spell of the machine hits both alike. Plain script
// text, evaluated in the page by chromium.js and skiing_bench (the real web
// view); skiBench(reps) returns JSON text. Times in milliseconds per frame,
// measured over batches of 50 frames (engines coarsen performance.now).
function skiBench(reps) {
  var BUDGET = 8;
  var BATCH = 50;
  var DT = 1 / 60;
  var c = document.getElementById("c");
  var keys = ["ArrowLeft", "ArrowRight"];
  var frameNo = 0;

  function handlers() {
    padPoll();
    c.dispatchEvent(new MouseEvent("pointermove", { clientX: (W / 2) * PIX, clientY: (H * VF + 60) * PIX }));
    if (frameNo++ % 20 === 0) {
      var k = keys[(frameNo / 20) & 1];
      window.dispatchEvent(new KeyboardEvent("keydown", { key: k }));
      window.dispatchEvent(new KeyboardEvent("keyup", { key: k }));
    }
  }

  // Past 3,700 m the forest is as dense as it gets; a crash is undone at
  // once so every frame is a skiing one.
  function forest() {
    s = fresh();
    PL[0] = s;
    initRun(s, 0);
    s.x = 700;
    s.y = 3800 * M;
    s.v = 300;
    s.streak = 100;
    return function () {
      if (s.mode !== "play") {
        s.mode = "play";
        s.crash = 0;
        s.cr = null;
        s.v = 300;
      }
    };
  }

  function lift() {
    s = fresh();
    PL[0] = s;
    initRun(s, 0);
    s.x = LIFT.xs[LIFT.n];
    s.y = LIFT.y1 - 8;
    s.v = 5;
    update(DT);
    return function () {
      if (!s.lift) {
        s.x = LIFT.xs[LIFT.n];
        s.y = LIFT.y1 - 8;
        s.liftGrace = 0;
        update(DT);
      }
    };
  }

  function run(scene, out) {
    var fix = scene();
    for (var b = 0; b < 8; b++) {
      var t0 = performance.now();
      for (var i = 0; i < BATCH; i++) {
        handlers();
        update(DT);
        fix();
      }
      out.push((performance.now() - t0) / BATCH);
    }
  }

  function stats(list) {
    var a = list.slice().sort(function (p, q) { return p - q; });
    var at = function (q) { return a[Math.min(a.length - 1, Math.floor(q * a.length))]; };
    return { median: at(0.5), p99: at(0.99), ofBudget: at(0.5) / BUDGET };
  }

  var keep = { s: s, pl: PL.slice(), paused: PAUSED };
  var times = { forest: [], lift: [] };
  PAUSED = false;
  try {
    for (var r = 0; r < (reps || 20); r++) {
      run(forest, times.forest);
      run(lift, times.lift);
    }
  } finally {
    s = keep.s;
    PL = keep.pl;
    PAUSED = keep.paused;
  }
  return JSON.stringify({ budgetMs: BUDGET, view: [W, H], forest: stats(times.forest), lift: stats(times.lift),
    batches: times.forest.length });
}
