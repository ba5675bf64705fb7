// Cost of the HUD refresh, the message-line layout and the toast placement
// during a run with both message lines and a toast showing. The three are
// timed in turn within every frame (interleaved), 2,000 frames; the run
// moves between frames so texts and places really change. Plain script
// text, evaluated in the game page; hudBench() returns JSON text. Times in
// milliseconds, against a budget of 8 ms (median) and 16.7 ms (p99).
function hudBench() {
  var now = function () { return performance.now(); };
  var FRAMES = 2000;
  var t = { hud: [], popLayout: [], toastAvoid: [] };
  var stat = function (a) {
    var v = a.slice().sort(function (p, q) { return p - q; });
    return { median: v[Math.floor(v.length / 2)], p99: v[Math.floor(v.length * 0.99)], max: v[v.length - 1] };
  };
  if (WELCOME_ON) {
    document.getElementById("wnm").value = "Bench";
    welcomeGo();
  }
  start();
  s.y = 9000;
  s.v = 300;
  s.diff = "pro";
  s.av = { y: s.y - 200, t: 0 };
  s.gren = 2;
  for (var k = 0; k < 8; k++) toast("Achievement unlocked: Bench " + k, "Measuring the interface");
  nextToast();
  for (var i = 0; i < FRAMES; i++) {
    s.t += 1 / 60;
    s.y += 5;
    s.style += 7;
    s.av.y += 4.8;
    if (i % 90 === 0) say("Backflip! +" + i, 1.5);
    if (i % 120 === 0) say2(i % 240 ? "Close one! +25" : "Nice dodge! +25", 1.2);
    var a = now();
    hudNow();
    hud(0);
    var b = now();
    popLayout();
    var c = now();
    toastAvoid();
    var d = now();
    t.hud.push(b - a);
    t.popLayout.push(c - b);
    t.toastAvoid.push(d - c);
  }
  var out = { view: [innerWidth, innerHeight], frames: FRAMES, budget: { median: 8, p99: 16.7 } };
  for (var key in t) out[key] = stat(t[key]);
  var all = t.hud.map(function (x, j) { return x + t.popLayout[j] + t.toastAvoid[j]; });
  out.frame = stat(all);
  return JSON.stringify(out);
}
