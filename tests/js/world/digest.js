// A fingerprint of the slope: obstacles, lanes, signs and lift towers over
// the first kilometres of a Classic, a Daily and a Custom world. Plain
// script text, evaluated inside the game page by node, Chromium and WebKit
// alike; worldDigest() returns JSON text.
function worldDigest(opts) {
  opts = opts || {};
  var km = opts.km || 3;
  var day = opts.day || "2026-12-18";
  var worlds = opts.worlds || [
    { name: "classic", mode: "classic", custom: "" },
    { name: "daily", mode: "daily", custom: "" },
    { name: "custom", mode: "custom", custom: "8675309" },
  ];
  var keep = { world: WORLD, dayKey: dayKey, diff: DIFF };
  var out = {};
  function fold(h, text) {
    for (var i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619);
    return h;
  }
  function hex(h) {
    return ("0000000" + (h >>> 0).toString(16)).slice(-8);
  }
  try {
    dayKey = function () { return day; };
    DIFF = "normal";
    for (var w = 0; w < worlds.length; w++) {
      var spec = worlds[w];
      WORLD = { mode: spec.mode, custom: spec.custom };
      applyWorld();
      var yEnd = km * 1000 * M;
      var ho = 2166136261 | 0, hl = 2166136261 | 0;
      var kinds = [0, 0, 0, 0, 0];
      var rows = Math.ceil(yEnd / CY);
      for (var cy = -1; cy < rows; cy++) {
        for (var cx = -16; cx <= 16; cx++) {
          var o = obs0(cx, cy);
          if (!o) continue;
          kinds[o.t]++;
          ho = fold(ho, o.k + ":" + o.t + ":" + o.x + ":" + o.y + ";");
        }
      }
      for (var y = 0; y <= yEnd; y += DY) {
        hl = fold(hl, laneG(y) + "," + laneB(y) + "," + laneK(y) + "," + liftX(y) + ";");
      }
      var signs = signsRange(0, yEnd);
      var hs = 2166136261 | 0;
      for (var k = 0; k < signs.length; k++) hs = fold(hs, signs[k].k + ":" + signs[k].x + ";");
      hs = fold(hs, LIFT.xs.join(","));
      out[spec.name] = {
        seed: SD,
        obstacles: hex(ho),
        lanes: hex(hl),
        signs: hex(hs),
        kinds: kinds,
        plan: [PLN[0].length, PLN[1].length],
        signCount: signs.length,
      };
    }
  } finally {
    dayKey = keep.dayKey;
    WORLD = keep.world;
    DIFF = keep.diff;
    applyWorld();
  }
  return JSON.stringify(out);
}
