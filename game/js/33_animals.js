// Birds crossing the view, and the fox asleep beside the green lane at
// 20,000 m in one run out of fifty.

const BIRD_LIFE = 60;
const BIRD_UNSEEN = 3;
const BIRD_FLOOR = 34;
const BIRD_DEAD_FOR = 6;
const FOX_NEAR_X = 26;
const FOX_NEAR_Y = 20;
const FOX_WAKE = 0.45;
const FOX_RUN = 2.6;
const FOX_SPEED = 105;
const FOX_SIDE = 85;

function birdStep(dt) {
  if (s.mode !== "play" && s.mode !== "crashing") return;
  if (!Array.isArray(s.birds)) s.birds = [];
  if (s.birdT == null) s.birdT = birdGap();
  s.birdT -= dt;
  if (s.birdT <= 0) {
    s.birdT = birdGap();
    const r = Math.random();
    const n = r < 0.1 ? 3 : r < 0.3 ? 2 : 1;
    for (let i = 0; i < n; i++) s.birds.push(birdNew());
  }
  s.birds = s.birds.filter((b) => !birdOne(b, dt));
}

function birdGap() {
  return 7 + 18 * Math.random();
}

// A bird on its way through an aim point near the player. One that flies
// mostly sideways comes in from just outside the side edge instead.
function birdNew() {
  let an = 2 * Math.PI * Math.random();
  const sp = 36 + 136 * Math.random();
  const L = 0.75 * Math.max(W, H) + 20;
  const ax = s.x + (Math.random() - 0.5) * 0.5 * W;
  const ay = s.y + H * (0.05 + 0.2 * Math.random());
  let x = ax - Math.cos(an) * L;
  let y = ay - Math.sin(an) * L;
  if (Math.abs(Math.cos(an)) > Math.abs(Math.sin(an))) {
    x = s.x - Math.sign(Math.cos(an)) * (W / 2 + 16);
    y = s.y + H * (0.3 + 0.4 * Math.random());
    an = Math.atan2(ay - y, ax - x);
  }
  const vx = Math.cos(an) * sp;
  return {
    x, y, dir: vx < 0 ? -1 : 1, vx, vy: Math.sin(an) * sp, an, tt: 0.5 + 1.5 * Math.random(), rate: 0,
    dist: 0, L, age: 0, sp, ph: 2 * Math.PI * Math.random(), seen: false, out: 0,
    burn: null, fall: 0, dead: false, deadT: 0,
  };
}

function birdInView(b) {
  const dy = b.y - s.y;
  return Math.abs(b.x - s.x) < W / 2 + 14 && dy > -H * (Math.max(0.3, VF) + 0.05) &&
    dy < H * (Math.max(0.7, 1 - VF) + 0.05);
}

// One step of a bird; true when it is to go. `burn` is null until flames
// catch it, then its burning time.
function birdOne(b, dt) {
  b.age += dt;
  if (b.dead) {
    b.deadT += dt;
    return b.deadT >= BIRD_DEAD_FOR;
  }
  let sp = b.sp;
  if (typeof b.burn === "number") {
    b.burn += dt;
    sp *= Math.max(0.15, 1 - 1.1 * b.burn);
    b.fall += (10 + 70 * b.burn) * dt;
    if (b.fall >= BIRD_FLOOR) {
      b.fall = BIRD_FLOOR;
      b.dead = true;
      b.deadT = 0;
      sfx("land");
      return false;
    }
  } else if (b.seen) birdTurn(b, dt);
  b.an += b.rate * dt;
  b.vx = Math.cos(b.an) * sp;
  b.vy = Math.sin(b.an) * sp;
  b.x += b.vx * dt;
  b.y += b.vy * dt;
  b.dist += sp * dt;
  if (Math.abs(b.vx) > 6) b.dir = b.vx < 0 ? -1 : 1;
  if (birdInView(b)) {
    b.seen = true;
    b.out = 0;
  } else if (b.seen) b.out += dt;
  return b.age > BIRD_LIFE || b.dist > 5 * b.L || (b.seen && b.out > BIRD_UNSEEN);
}

function birdTurn(b, dt) {
  b.tt -= dt;
  if (b.tt > 0) return;
  b.tt = 1 + 2 * Math.random();
  b.rate = Math.random() < 0.4 ? 0 : (Math.random() - 0.5) * 2.6;
}

// fox = {st: 0 asleep, 1 startled, 2 running, 3 gone; t; dx, dy: offset
// from its spot; dir; sd: sidestep direction}.
function foxStep(dt) {
  if (!s.foxOn) return;
  if (!s.fox) s.fox = { st: 0, t: 0, dx: 0, dir: 1, dy: 0, sd: 0 };
  const f = s.fox;
  const spot = foxSpot();
  const x = spot.x + f.dx;
  const y = spot.y + f.dy;
  if (f.st === 0) {
    if (s.mode !== "play" || s.lift) return;
    if (Math.abs(s.x - x) >= FOX_NEAR_X || Math.abs(s.y - y) >= FOX_NEAR_Y) return;
    f.st = 1;
    f.t = 0;
    f.dir = s.x < x ? 1 : -1;
    sfx("yelp");
    unlock("dingo");
    return;
  }
  if (f.st === 3) return;
  f.t += dt;
  if (f.st === 1) {
    if (f.t < FOX_WAKE) return;
    f.st = 2;
    f.t = 0;
    return;
  }
  if (f.t >= FOX_RUN) {
    f.st = 3;
    return;
  }
  foxRun(f, spot, x, y, dt);
}

// Runs on unless the way ahead is blocked; then steps aside, down the slope
// unless it is blocked there too.
function foxRun(f, spot, x, y, dt) {
  if (!foxBlocked(x + f.dir * 6, y)) {
    f.sd = 0;
    f.dx += f.dir * FOX_SPEED * dt;
    return;
  }
  if (!f.sd) f.sd = foxBlocked(x, y + 12) ? -1 : 1;
  f.dy += f.sd * FOX_SIDE * dt;
}

function foxBlocked(x, y) {
  const hit = (o) => Math.abs(x - o.x) < OHW(o) + 7 && Math.abs(y - o.y) < 6;
  const cx = Math.floor(x / CX);
  const cy = Math.floor(y / CY);
  for (let j = cy - 2; j <= cy + 2; j++) {
    for (let i = cx - 2; i <= cx + 2; i++) {
      const o = obs(i, j);
      if (o && o.t <= 2 && hit(o)) return true;
    }
  }
  const path = Array.isArray(s.pobs) ? s.pobs : [];
  return path.some((o) => obOk(o) && !(s.cut && s.cut[o.k]) && hit(o));
}
