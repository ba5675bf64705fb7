// The frame loop: one capped simulation step, then sound, drawing and HUD.

const DT_MAX = 0.05;
let last = performance.now();
let FRAME_ERR_LOGGED = false;

function frame(n) {
  if (QUIT) return;
  const dt = Math.min(DT_MAX, Math.max(0, (n - last) / 1000));
  last = n;
  try {
    padPoll();
    followWindowSize();
    if (!PAUSED) stepAll(dt);
    auroraSnd(dt);
    musElSync();
    draw();
    hud(dt);
  } catch (e) {
    // One broken frame must not stop the game; say so once, not every frame.
    if (!FRAME_ERR_LOGGED) {
      FRAME_ERR_LOGGED = true;
      console.error("Ombel Hollen: a frame failed:", e);
    }
  }
  requestAnimationFrame(frame);
}

function stepAll(dt) {
  stepOne(dt, true);
  if (NP === 2) withP(1, () => stepOne(dt, false));
}

// Thunder and the sound update follow player 1 only.
function stepOne(dt, main) {
  update(dt);
  foxStep(dt);
  fireStep(dt);
  sawStep(dt);
  snowStep(dt);
  signStep(dt);
  rescueWatch(dt);
  heliStep(dt);
  rescueStep(dt);
  grenadeStep(dt);
  if (main) thunderStep(dt);
  rainStep(dt);
  birdStep(dt);
  if (main) audioTick(dt);
}
