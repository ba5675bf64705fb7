// Cost of one drawn frame inside the game page: the script and draw work of
// `draw` plus one canvas pixel read back (so the rasterizing is paid inside
// the frame), with one and with two players, on a scripted run past the
// lanes, the cabin, the lift and the forest. The two player counts are
// interleaved in rounds so both see the same machine. Plain script text,
// evaluated by chromium.js and scene_bench (the real web view); sceneBench()
// returns JSON text. Times in milliseconds; budgets 8 ms median, 16.7 ms p99.
function sceneBench() {
  var now = function () { return performance.now(); };
  var keep = { np: NP, pl: PL, s: s, cp: cp, paused: PAUSED };
  var ROUNDS = 8;
  var FRAMES = 150;

  // Where the run is at frame i of a round: the start and the cabin, then
  // down the green lane, beside the lift, and through the forest.
  function place(r, i) {
    var y = (i + FRAMES * (r % 4)) * 12;
    var x;
    if (y < 1800) x = laneG(y);
    else if (y < 3600) x = liftX(y) - 30;
    else if (y < 5400) x = laneG(y) - 160;
    else x = laneB(y);
    return { x: x, y: y };
  }

  function setup(n) {
    NP = n;
    resize();
    PL = [fresh(), fresh()];
    cp = 0;
    s = PL[0];
    PL[0].mode = "play";
    PL[1].mode = "play";
  }

  function round(n, r, out) {
    setup(n);
    for (var i = 0; i < FRAMES; i++) {
      var p = place(r, i);
      PL[0].x = p.x;
      PL[0].y = p.y;
      PL[0].anim = i / 60;
      PL[1].x = p.x + 24;
      PL[1].y = p.y + 40;
      PL[1].anim = i / 60;
      var a = now();
      draw();
      mctx.getImageData(0, 0, 1, 1);
      out.push(now() - a);
    }
  }

  function stats(list) {
    var v = list.slice().sort(function (p, q) { return p - q; });
    var at = function (q) { return v[Math.min(v.length - 1, Math.floor(q * v.length))]; };
    return { frames: v.length, p50: at(0.5), p99: at(0.99), max: v[v.length - 1] };
  }

  var one = [];
  var two = [];
  var out = {};
  PAUSED = true;
  try {
    // One frame of each first, so sprite painting is not counted.
    round(1, 0, []);
    round(2, 0, []);
    for (var r = 0; r < ROUNDS; r++) {
      if (r % 2 === 0) {
        round(1, r, one);
        round(2, r, two);
      } else {
        round(2, r, two);
        round(1, r, one);
      }
    }
    out.view = [FWD, H, U];
    out.onePlayer = stats(one);
    out.twoPlayers = stats(two);
    out.budget = { p50: 8, p99: 16.7 };
  } finally {
    NP = keep.np;
    PL = keep.pl;
    s = keep.s;
    cp = keep.cp;
    PAUSED = keep.paused;
    resize();
  }
  return JSON.stringify(out);
}
