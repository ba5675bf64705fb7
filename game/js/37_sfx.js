// The named effects, the continuous voices (swish, chainsaw, aurora) and the
// volume sliders' sound.

const SFX = {
  crash() {
    noise(0.35, 700, 0.9);
    tone(140, 40, 0.3, "square", 0.35);
  },
  jump() {
    noise(0.4, 2500, 0.35, "bandpass");
    tone(300, 700, 0.25, "sine", 0.2);
  },
  yelp() {
    tone(900, 1500, 0.12, "triangle", 0.25);
    tone(1300, 700, 0.14, "triangle", 0.22, 0.1);
  },
  land() {
    noise(0.15, 500, 0.5);
    tone(120, 60, 0.15, "sine", 0.4);
  },
  flip() {
    [523, 659, 784, 1047].forEach((f, i) => tone(f, f, 0.18, "triangle", 0.3, 0.08 * i));
  },
  bell() {
    tone(1760, 1740, 0.35, "sine", 0.16);
    tone(2637, 2600, 0.3, "sine", 0.1);
    tone(3520, 3480, 0.18, "sine", 0.05, 0.01);
  },
  pick() {
    noise(0.12, 1800, 0.3, "bandpass");
    tone(230, 150, 0.1, "sine", 0.25);
  },
  bump() {
    noise(0.1, 900, 0.3);
    tone(200, 120, 0.1, "sine", 0.25);
  },
  hop() {
    tone(330, 620, 0.09, "square", 0.14);
  },
  ach() {
    [784, 988, 1175, 1568].forEach((f, i) => tone(f, f, 0.14, "square", 0.12, 0.07 * i));
  },
  rumble() {
    noise(1.4, 180, 0.9);
    tone(55, 32, 1.4, "sawtooth", 0.28);
    tone(80, 40, 1.2, "square", 0.12);
  },
  rumbleAt(f, d) {
    avBoom(f, d);
  },
  alarm() {
    for (let i = 0; i < 10; i++) {
      const f = i % 2 ? 740 : 988;
      tone(f, f, 0.22, "square", 0.2, 0.24 * i);
    }
  },
  heli() {
    for (let i = 0; i < 14; i++) {
      noise(0.07, 320, 0.3, "lowpass", 0.13 * i);
      tone(75, 55, 0.08, "square", 0.1, 0.13 * i);
    }
  },
  thunder() {
    noise(0.2, 900, 1);
    noise(1.2, 380, 1.2, "lowpass", 0.12);
    noise(2.4, 190, 1.2, "lowpass", 0.4);
    noise(1.8, 120, 1, "lowpass", 1.3);
    noise(2, 85, 0.9, "lowpass", 2);
    tone(66, 32, 2, "sine", 0.65, 0.3);
    tone(44, 26, 2.4, "sine", 0.7, 1.1);
  },
  boom() {
    noise(0.25, 1400, 0.9);
    noise(1.3, 160, 1, "lowpass", 0.05);
    tone(95, 28, 0.7, "sawtooth", 0.45);
  },
  throw() {
    tone(520, 240, 0.14, "triangle", 0.25);
    noise(0.08, 2200, 0.2, "bandpass");
  },
};

function sfx(name) {
  if (!AC || muted || !Object.prototype.hasOwnProperty.call(SFX, name)) return;
  SFX[name]();
}

// Per simulation step of player 1: the music bus follows its slider and the
// skis hiss with speed.
let MG_TARGET = null;

function audioTick() {
  if (!AC) return;
  const now = AC.currentTime;
  if (MG_TARGET !== VM) {
    MG_TARGET = VM;
    mgain.gain.setTargetAtTime(VM, now, 0.5);
  }
  const on = s.mode === "play" && !(s.crash > 0) && !s.lift && onSnow() && !muted && SKISND;
  const sp = Math.min(1.6, Math.max(0, s.v || 0) / 130);
  const peak = sndInv() ? 0.0017 : 0.005;
  swishGain.gain.setTargetAtTime(on ? sp * peak : 0, now, 0.08);
  swishFilt.frequency.setTargetAtTime(500 + 1500 * sp, now, 0.08);
}

// The aurora shows at night when set on, or on Sundays when set to auto.
function auroraShows() {
  return NIGHT && (AUR === "on" || (AUR === "auto" && new Date().getDay() === 0));
}

const CHIMES = [523, 659, 784, 880];
let AU_TARGET = null;

function auroraSnd() {
  if (!AC) return;
  const now = AC.currentTime;
  const on = auroraShows() && !PAUSED && !muted;
  const target = on ? (sndInv() ? 0.012 : 0.05) : 0;
  if (target !== AU_TARGET) {
    AU_TARGET = target;
    auGain.gain.setTargetAtTime(target, now, on ? 1.2 : 0.6);
  }
  if (!on || now < auChime) return;
  auChime = now + 4 + Math.random() * 5;
  const f = CHIMES[Math.floor(Math.random() * CHIMES.length)];
  tone(f, f, 3.5, "sine", 0.011);
}

// The chainsaw engine, built on first use and only steered afterwards.
let SAW = null;
let SAW_TIMER = 0;

function sawVoice() {
  const saw = AC.createOscillator();
  saw.type = "sawtooth";
  saw.frequency.value = 82;
  const sq = AC.createOscillator();
  sq.type = "square";
  sq.frequency.value = 164.8;
  sq.detune.value = 14;
  const sqg = AC.createGain();
  sqg.gain.value = 0.5;
  const lp = filter(AC, "lowpass", 1300, 2);
  saw.connect(lp);
  sq.connect(sqg);
  sqg.connect(lp);
  const buzz = noiseSource(true);
  const bp = filter(AC, "bandpass", 2600, 0.8);
  const bg = AC.createGain();
  bg.gain.value = 0.35;
  buzz.connect(bp);
  bp.connect(bg);
  const chop = AC.createGain();
  chop.gain.value = 0.7;
  lp.connect(chop);
  bg.connect(chop);
  const lfo = AC.createOscillator();
  lfo.type = "square";
  lfo.frequency.value = 27;
  const depth = AC.createGain();
  depth.gain.value = 0.3;
  lfo.connect(depth);
  depth.connect(chop.gain);
  const out = AC.createGain();
  out.gain.value = 0;
  chop.connect(out);
  out.connect(sgain);
  for (const n of [saw, sq, buzz, lfo]) n.start();
  return { out, saw, sq, lfo, lp };
}

function sawSound(on) {
  if (!AC || AC.state === "closed") return;
  if (!SAW) SAW = sawVoice();
  // Idle targets once set stay set: nothing to move until it runs again.
  if (!on && SAW.idle) return;
  SAW.idle = !on;
  const now = AC.currentTime;
  const v = Math.min(1, Math.max(0, s.v || 0) / 180);
  const f = 86 + 14 * v;
  SAW.out.gain.setTargetAtTime(on ? 0.2 : 0, now, on ? 0.05 : 0.09);
  SAW.saw.frequency.setTargetAtTime(on ? f : 70, now, 0.1);
  SAW.sq.frequency.setTargetAtTime(on ? f * 2.01 : 140, now, 0.1);
  SAW.lfo.frequency.setTargetAtTime(on ? 27 + 6 * v : 12, now, 0.1);
  SAW.lp.frequency.setTargetAtTime(on ? 1300 + 500 * v : 500, now, 0.1);
}

// Player 1 firing a live saw during a run, off the lift and not crashed.
function sawHeard() {
  if (PAUSED || !firing || s.mode !== "play" || s.lift || s.crash > 0) return false;
  return sawLive();
}

function sawTimer() {
  if (SAW_TIMER) return;
  SAW_TIMER = setInterval(() => {
    try {
      if (cp === 0) sawSound(sawHeard());
    } catch (e) {
      // the engine sound is not worth stopping anything for
    }
  }, 40);
}

function previewMusic() {
  if (!AC || muted) return;
  const t0 = AC.currentTime;
  [523, 659, 784, 1047].forEach((f, i) => {
    const t = t0 + 0.07 * i;
    const o = AC.createOscillator();
    o.type = "square";
    o.frequency.value = f;
    const g = envGain(t, 0.16, 0.01, 0.0005, 0.12, 0.03);
    o.connect(g);
    g.connect(mgain);
    o.start(t);
    o.stop(t + 0.17);
  });
}

// Volume sliders: kind "sfx" (effects) or "mus" (music), value 0..100.
const VOL_KEYS = { sfx: "vsfx", mus: "vmus" };
const VOL_LABELS = { sfx: "vsfxV", mus: "vmusV" };
const PREVIEW_GAP_MS = { sfx: 130, mus: 260 };
const RESUSPEND_MS = 900;
const PREVIEW_AT = { sfx: -Infinity, mus: -Infinity };
let SLEEP_TIMER = 0;

function volPct(v) {
  return Math.round(v * 100) + "%";
}

function volLabels() {
  setText(VOL_LABELS.sfx, volPct(VS));
  setText(VOL_LABELS.mus, volPct(VM));
}

function wakeForPreview() {
  initAudio();
  if (!AC) return false;
  if (AC.state === "suspended") ignore(AC.resume());
  clearTimeout(SLEEP_TIMER);
  SLEEP_TIMER = 0;
  return true;
}

// While paused the context was asleep before the slider woke it: put it back.
function sleepAfterPreview() {
  clearTimeout(SLEEP_TIMER);
  SLEEP_TIMER = setTimeout(() => {
    SLEEP_TIMER = 0;
    if (PAUSED && AC && AC.state === "running") ignore(AC.suspend());
  }, RESUSPEND_MS);
}

function preview(kind) {
  if (kind === "sfx") sfx("bump");
  else previewMusic();
}

function volInput(kind, value) {
  if (!VOL_KEYS[kind]) return;
  const v = Math.min(1, Math.max(0, Number(value) / 100 || 0));
  if (kind === "sfx") VS = v;
  else VM = v;
  const bus = kind === "sfx" ? sgain : mgain;
  if (AC && bus) {
    bus.gain.cancelScheduledValues(AC.currentTime);
    bus.gain.setValueAtTime(v, AC.currentTime);
    if (kind === "mus") MG_TARGET = v;
  }
  lsSet(KP + VOL_KEYS[kind], String(v));
  volLabels();
  if (!wakeForPreview()) return;
  const now = performance.now();
  if (now - PREVIEW_AT[kind] < PREVIEW_GAP_MS[kind]) return;
  PREVIEW_AT[kind] = now;
  preview(kind);
}

function volChange(kind) {
  if (!VOL_KEYS[kind]) return;
  if (wakeForPreview()) {
    if (kind === "sfx") sfx("land");
    else previewMusic();
  }
  sleepAfterPreview();
}
