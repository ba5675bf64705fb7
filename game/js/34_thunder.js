// Thunder in the rain, following player 1. At night in the fog the
// lightning can bring a helicopter or drone down.

const TH_STRIKE = 0.2;

// next: time to the next thunder; since: time since the last one (drives
// the flash); bolt: {x, y, seed, craft} when a craft was struck; snd: time
// until the thunder is heard, or 0.
const TH = { next: 30, since: 9, bolt: null, snd: 0 };

function thunderStep(dt) {
  TH.since += dt;
  if (TH.snd > 0) {
    TH.snd -= dt;
    if (TH.snd <= 0) {
      TH.snd = 0;
      sfx("thunder");
    }
  }
  if (!RAIN || !LP()) return;
  TH.next -= dt;
  if (TH.next > 0) return;
  TH.next = 45 + 45 * Math.random();
  TH.since = 0;
  TH.bolt = null;
  if (NIGHT && FOG) strike();
  TH.snd = 0.5 + 1.4 * Math.random();
}

function craftInView(c) {
  const dy = c.y - s.y;
  return Math.abs(c.x - s.x) < W / 2 && dy > -H * VF && dy < H * (1 - VF);
}

function strike() {
  const crafts = [s.heli, s.rsc].filter((c) => c && typeof c === "object" && !c.dying && craftInView(c));
  if (!crafts.length || Math.random() >= TH_STRIKE) return;
  const c = crafts[Math.floor(Math.random() * crafts.length)];
  // A fall like a frag's, but no kill is counted for it.
  craftFall(c);
  TH.bolt = { x: c.x, y: c.y, seed: Math.floor(Math.random() * 1e9), craft: c };
  const fire = c === s.heli;
  say2(fire ? "Lightning struck the fire helicopter!" : "Lightning struck the rescue helicopter!", 3);
}
