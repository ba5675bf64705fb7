// Frame time of the game page with every sky layer on, a forest fire in
// view and a size-2 explosion going, against the same slope with none of it,
// frames of the two (and of fog alone) interleaved. A frame is the effect
// steps, the drawing and a one-pixel read that makes the canvas finish its
// work. Then a breakdown of the full frame by stage (mean ms). Plain script
// text, evaluated in the page by effects_bench (the real web view) and
// chromium.js; effectsBench() returns JSON text. Milliseconds.
function effectsBench() {
  var now = function () { return performance.now(); };
  var keep = { s: s, fog: FOG, rain: RAIN, night: NIGHT, aur: AUR };
  var FRAMES = 300;
  var BUDGET = { p50: 8, p99: 16.7 };

  function slope() {
    QUIT = true;
    var r = fresh();
    r.mode = "play";
    r.x = 0;
    r.y = 3000;
    r.inv = 1e9;
    return r;
  }

  // Every living tree in view alight, at ages that show all the looks.
  function forestFire(r) {
    r.tb = dict();
    var n = 0;
    for (var cy = Math.floor((r.y - H) / CY); cy <= Math.floor((r.y + H) / CY); cy++) {
      for (var cx = Math.floor((r.x - W) / CX); cx <= Math.floor((r.x + W) / CX); cx++) {
        var o = obs(cx, cy);
        if (!o || o.t !== 0) continue;
        r.tb[o.k] = { age: (n++ % 5) + 0.5, x: o.x, y: o.y, doomed: false };
      }
    }
    r.treesBurnt = n;
    return n;
  }

  function flames(r) {
    r.fl = [];
    for (var i = 0; i < 120; i++) {
      r.fl.push({ x: r.x + (i % 30) * 2, y: r.y + 10 + i / 4, h: 8, vx: 0, vy: 0, vh: 0, a: (i % 40) / 100, m: 0.44, ph: i, air: false });
    }
  }

  function frame(dt) {
    var t0 = now();
    s.anim += dt;
    if (s.fx && s.fx.length < 40) spawnBoom(s.x + 20, s.y + 30, 0, 2, true);
    fireAge(dt);
    grenadeStep(dt);
    draw();
    mctx.getImageData(0, 0, 1, 1);
    return now() - t0;
  }

  // Where the time of a full frame goes: each stage between two flushes,
  // the sorted sprites and the rest as what is left. Frames of their own,
  // after the interleaved ones, so that these flushes touch none of those.
  function stages(frames) {
    var names = ["drawGround", "drawEffects", "drawFog", "drawRain", "drawNight", "drawAurora"];
    var real = {};
    var sum = { frame: 0 };
    names.forEach(function (n) {
      real[n] = window[n];
      sum[n] = 0;
      window[n] = function () {
        mctx.getImageData(0, 0, 1, 1);
        var t0 = now();
        try {
          return real[n].apply(this, arguments);
        } finally {
          mctx.getImageData(0, 0, 1, 1);
          sum[n] += now() - t0;
        }
      };
    });
    try {
      for (var i = 0; i < frames; i++) sum.frame += frame(1 / 60);
    } finally {
      names.forEach(function (n) {
        window[n] = real[n];
      });
    }
    var got = { rest: sum.frame };
    names.forEach(function (n) {
      got[n] = sum[n] / frames;
      got.rest -= sum[n];
    });
    got.rest /= frames;
    return got;
  }

  function stats(list) {
    list.sort(function (a, b) { return a - b; });
    var at = function (q) { return list[Math.min(list.length - 1, Math.floor(q * list.length))]; };
    return { p50: at(0.5), p99: at(0.99), max: list[list.length - 1] };
  }

  var runs = { full: [], plain: [], fog: [] };
  var rec = { full: slope(), plain: slope(), fog: slope() };
  var out = { view: [W, H, U], budget: BUDGET };
  try {
    out.burning = forestFire(rec.full);
    flames(rec.full);
    rec.full.fx = [];
    var set = {
      full: function () { FOG = RAIN = NIGHT = true; AUR = "on"; },
      plain: function () { FOG = RAIN = NIGHT = false; AUR = "off"; },
      fog: function () { FOG = true; RAIN = NIGHT = false; AUR = "off"; },
    };
    for (var i = 0; i < FRAMES + 20; i++) {
      for (var k in runs) {
        s = rec[k];
        PL[0] = s;
        set[k]();
        var t = frame(1 / 60);
        if (i >= 20) runs[k].push(t);
      }
    }
    for (var n in runs) out[n] = stats(runs[n]);
    s = rec.full;
    PL[0] = s;
    set.full();
    out.stages = stages(100);
  } finally {
    s = keep.s;
    PL[0] = s;
    FOG = keep.fog;
    RAIN = keep.rain;
    NIGHT = keep.night;
    AUR = keep.aur;
  }
  return JSON.stringify(out);
}
