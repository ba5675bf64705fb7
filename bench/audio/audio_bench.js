// Page-side figures of the sound work, evaluated in the game page by
// chromium.js and audio_bench (the real web view). Plain script text; each
// function returns a promise of JSON text. Times in milliseconds.

// From initAudio to both tracks decoded, and the longest stall of the page's
// script thread meanwhile (gaps between 1 ms timer ticks).
function audioLoadBench() {
  return new Promise(function (resolve) {
    var t0 = performance.now();
    var last = t0;
    var stall = 0;
    var tick = setInterval(function () {
      var n = performance.now();
      stall = Math.max(stall, n - last);
      last = n;
    }, 1);
    initAudio();
    (function wait() {
      var done = (TR.calm.buf || TR.calm.els) && (TR.av.buf || TR.av.els);
      if (!done && performance.now() - t0 < 120000) {
        setTimeout(wait, 5);
        return;
      }
      clearInterval(tick);
      resolve(JSON.stringify({
        decodedMs: performance.now() - t0,
        stallMs: Math.max(stall, performance.now() - last),
        fallback: !!(TR.calm.els || TR.av.els),
        state: AC && AC.state,
      }));
    })();
  });
}

// Frame times during a chase: the whole frame, and the sound work's share
// (audioTick, auroraSnd, musElSync in the frame; musicTick between frames).
function chaseFrameBench(seconds) {
  return new Promise(function (resolve) {
    var share = 0;
    function timed(name) {
      var f = window[name];
      window[name] = function () {
        var a = performance.now();
        try {
          return f.apply(this, arguments);
        } finally {
          share += performance.now() - a;
        }
      };
    }
    ["audioTick", "auroraSnd", "musElSync", "musicTick"].forEach(timed);
    var frameFn = window.frame;
    var frames = [];
    var sound = [];
    // The first second (tracks starting, sprites being cached) is left out.
    var from = performance.now() + 1000;
    window.frame = function (n) {
      var a = performance.now();
      frameFn(n);
      if (a >= from) {
        frames.push(performance.now() - a);
        sound.push(share);
      }
      share = 0;
    };
    // A first start shows the welcome dialog, which holds runs back.
    welcomeShow(false);
    initAudio();
    stopMusic();
    start();
    s.inv = 1e9;
    setTimeout(function () {
      window.frame = frameFn;
      resolve(JSON.stringify({ frames: frames, sound: sound, theme: mTheme }));
    }, seconds * 1000);
  });
}
