// Cost of working out the slope inside the game page: one full screen, a
// run's frames, and a 100 km jump. Plain script text, evaluated in the page
// by chromium.js and world_bench (the real web view); worldBench() returns
// JSON text. Times in milliseconds.
function worldBench() {
  var now = function () { return performance.now(); };
  var keep = { world: WORLD, s: s };

  // What one frame asks of the world for the view around y: every obstacle
  // cell of the view, the three lane centres of every row, signs and chairs.
  function screen(y, x) {
    var n = 0;
    var cy0 = Math.floor((y - H * 0.3) / CY) - 1;
    var cy1 = Math.floor((y + H * 0.7) / CY) + 1;
    var cx0 = Math.floor((x - W / 2) / CX) - 1;
    var cx1 = Math.floor((x + W / 2) / CX) + 1;
    for (var cy = cy0; cy <= cy1; cy++) for (var cx = cx0; cx <= cx1; cx++) if (obs(cx, cy)) n++;
    for (var r = Math.floor(y - H * 0.3); r < y + H * 0.7; r++) {
      if (r < 0) continue;
      n += laneG(r) > laneB(r) ? 1 : 0;
      if (r < LIFT.y1) n += laneK(r) > 0 ? 1 : 0;
    }
    n += signsRange(y - H * 0.3, y + H * 0.7).length + chairsNear().length;
    return n;
  }

  function fresh(seed) {
    WORLD = { mode: "custom", custom: String(seed) };
    applyWorld();
  }

  var out = { view: [W, H, U] };
  try {
    s = { mode: "play", x: 0, y: 0, anim: 0 };
    // A full screen at the start, plans already grown by the lift.
    fresh(101);
    var t0 = now();
    screen(0, 0);
    out.firstScreen = now() - t0;

    // A run: 60 m/s for 50 s, one frame every 1/60 s.
    fresh(102);
    var frames = [];
    for (var i = 0; i < 3000; i++) {
      s.y = i * 6;
      s.x = laneG(s.y);
      s.anim = i / 60;
      var a = now();
      screen(s.y, s.x);
      frames.push(now() - a);
    }
    frames.sort(function (p, q) { return p - q; });
    var sum = frames.reduce(function (p, q) { return p + q; }, 0);
    out.frame = { mean: sum / frames.length, p50: frames[1500], p99: frames[2970], max: frames[2999] };

    // A jump 100 km down the slope on a fresh world: the planning is paid once.
    fresh(103);
    s.y = 100000 * M - 600;
    s.x = 0;
    t0 = now();
    screen(s.y, s.x);
    out.jump100km = now() - t0;
    t0 = now();
    screen(s.y + 6, s.x);
    out.afterJump = now() - t0;
    out.planSteps = [PLN[0].length, PLN[1].length];
  } finally {
    WORLD = keep.world;
    s = keep.s;
    applyWorld();
  }
  return JSON.stringify(out);
}
