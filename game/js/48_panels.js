// The panels' ways back, the Credits animation and the settings cog.

const EAT_CYCLE = 2.8;
const EAT_W = 40;
const EAT_H = 25;
const COG_DARK = "#2b2b2b";
const COG_LIGHT = "#f3f3f3";

let EAT_RAF = 0;
let EAT_T0 = 0;

function wirePanels() {
  for (const [btn, id] of [["rsb", "rsp"], ["thb", "thp"], ["hsb", "hsp"], ["achb", "achp"], ["flb", "flp"],
    ["chb", "chp"], ["crb", "crp"]]) {
    click(btn, () => panelBack(id));
  }
  click("scb", () => {
    showEl("scpv", false);
    panelBack("scp");
  });
  click("gch", charClick);
  click("gp1", () => gearPlayer(0));
  click("gp2", () => gearPlayer(1));
  click("flw1", () => flagPlayer(0));
  click("flw2", () => flagPlayer(1));
  armReset("achr", "Reset Achievements", resetAch);
}

// One loop while the panel shows; it ends by itself once the panel is gone.
function openCredits() {
  openPanel("crp");
  if (EAT_RAF) return;
  EAT_T0 = performance.now();
  EAT_RAF = requestAnimationFrame(eatFrame);
}

function eatFrame(now) {
  if (!shown("crp") || QUIT) {
    EAT_RAF = 0;
    return;
  }
  drawEat(((now - EAT_T0) / 1000) % EAT_CYCLE);
  EAT_RAF = requestAnimationFrame(eatFrame);
}

// The sandwich's height 0..1 at time t of the cycle.
function eatLift(t) {
  if (t < 0.45) return t / 0.45;
  if (t < 1.6) return 1;
  if (t < 1.9) return 1 - (t - 1.6) / 0.3;
  return 0;
}

function px(x, xx, y, w, h, col) {
  x.fillStyle = col;
  x.fillRect(xx, y, w, h);
}

function drawEat(t) {
  const cv = document.getElementById("crc");
  if (!cv) return;
  const x = cv.getContext("2d");
  if (!x) return;
  px(x, 0, 0, EAT_W, EAT_H, "#dbe9fa");
  px(x, 0, 17, EAT_W, 8, "#f4f8ff");
  px(x, 0, 19, EAT_W, 1, "#dbe6f6");
  px(x, 0, 22, EAT_W, 1, "#dbe6f6");
  eatPine(x, 31, 17);
  eatHero(x, t);
}

function eatPine(x, bx, by) {
  px(x, bx, by - 2, 2, 2, "#6a4326");
  px(x, bx - 3, by - 5, 8, 3, "#2f7d46");
  px(x, bx - 2, by - 8, 6, 3, "#2f7d46");
  px(x, bx - 1, by - 11, 4, 3, "#3d9a58");
}

function eatHero(x, t) {
  const fur = "#7a4e2d";
  const belly = "#c9a37a";
  const dark = "#6a4326";
  const wob = t > 0.6 && t < 1.6 ? Math.round(Math.sin(t * 30)) : 0;
  const bx = 12;
  const by = 6 + wob * 0;
  px(x, bx, by + 5, 10, 8, fur);
  px(x, bx + 2, by + 7, 6, 5, belly);
  px(x, bx + 1, by, 8, 6, fur);
  px(x, bx + wob, by + 13, 3, 2, dark);
  px(x, bx + 7 - wob, by + 13, 3, 2, dark);
  const shut = t > 0.3 && t < 1.7;
  px(x, bx + 2, by + 2, 1, shut ? 1 : 2, "#111");
  px(x, bx + 6, by + 2, 1, shut ? 1 : 2, "#111");
  const sc = scarfCol();
  if (sc) {
    px(x, bx, by + 5, 10, 2, sc.c[0]);
    const flap = Math.floor(t * 8) % 2;
    px(x, bx + 9, by + 6 + flap, 3, 1, sc.c[1]);
  }
  const hat = hatOn();
  if (hat !== "none") {
    px(x, bx, by - 1, 10, 1, "#333");
    px(x, bx + 2, by - 3, 6, 2, hat === "santa" ? "#d62828" : "#333");
  }
  const hx = hxCol();
  if (hx) px(x, bx + 1, by - 1, 8, 1, hx.c[0]);
  const lift = eatLift(t);
  const sy = by + 11 - Math.round(lift * 6);
  px(x, bx + 3, sy, 5, 1, "#e8c07a");
  px(x, bx + 3, sy + 1, 5, 1, "#4caf50");
  px(x, bx + 3, sy + 2, 5, 1, "#e8c07a");
  if (lift < 0.2 && Math.floor(t * 10) % 2 === 0) {
    px(x, bx + 4, by + 3, 1, 1, "#fff");
    px(x, bx + 6, by + 2, 1, 1, "#fff");
  }
}

function modernTheme() {
  return document.body.classList.contains("modern");
}

function drawGear() {
  const cv = document.getElementById("bTc");
  if (!cv) return;
  const modern = modernTheme();
  const size = modern ? 64 : 16;
  if (cv.width !== size) cv.width = size;
  if (cv.height !== size) cv.height = size;
  cv.classList.toggle("px", !modern);
  const x = cv.getContext("2d");
  if (!x) return;
  x.clearRect(0, 0, size, size);
  if (modern) gearModern(x, document.body.classList.contains("light") ? COG_DARK : COG_LIGHT);
  else gearClassic(x);
}

// Radius of an eight-toothed wheel at angle a: outer on the teeth, root
// between them.
function cogR(a, outer, root) {
  const k = ((a / (Math.PI / 4)) % 1 + 1) % 1;
  return Math.abs(k - 0.5) > 0.25 ? outer : root;
}

// 16 by 16 pixels: black outline, white light toward the top left, grey
// shade toward the bottom right, #c0c0c0 face, a hole in the middle.
function gearClassic(x) {
  const c = 7.5;
  const inside = (i, j) => {
    const dx = i - c;
    const dy = j - c;
    const r = Math.hypot(dx, dy);
    return r > 2.3 && r <= cogR(Math.atan2(dy, dx) + Math.PI / 8, 7.6, 5.4);
  };
  for (let j = 0; j < 16; j++) {
    for (let i = 0; i < 16; i++) {
      if (!inside(i, j)) continue;
      const edge = !inside(i - 1, j) || !inside(i + 1, j) || !inside(i, j - 1) || !inside(i, j + 1);
      let col = "#c0c0c0";
      if (edge) col = "#000";
      else if (!inside(i - 2, j) || !inside(i, j - 2)) col = "#fff";
      else if (!inside(i + 2, j) || !inside(i, j + 2)) col = "#808080";
      px(x, i, j, 1, 1, col);
    }
  }
}

// 64 by 64, smooth: outer radius 29, root 22, a hole of 10.
function gearModern(x, col) {
  const c = 32;
  const teeth = 8;
  x.beginPath();
  for (let k = 0; k < teeth; k++) {
    const a = (k * 2 * Math.PI) / teeth;
    const pts = [[22, a - 0.3], [29, a - 0.2], [29, a + 0.2], [22, a + 0.3]];
    for (const [r, b] of pts) {
      const fn = k === 0 && r === 22 && b < a ? "moveTo" : "lineTo";
      x[fn](c + r * Math.cos(b), c + r * Math.sin(b));
    }
    const next = ((k + 1) * 2 * Math.PI) / teeth - 0.3;
    x.arc(c, c, 22, a + 0.3, next);
  }
  x.closePath();
  x.moveTo(c + 10, c);
  x.arc(c, c, 10, 0, Math.PI * 2, true);
  x.fillStyle = col;
  x.fill("evenodd");
}
