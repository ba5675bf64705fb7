// The settings panel: its sections and sliders, the panels it opens, and
// the Run Settings with their stored switches.

const AUR_NEXT = { auto: "on", on: "off", off: "auto" };
const AUR_SAY = { on: "Aurora on at night", off: "Aurora off", auto: "Aurora: Sundays at night" };
const ROBOTS_NEXT = { robots: "humans", humans: "mix", mix: "robots" };
const ROBOTS_LABEL = { robots: "Robots", humans: "Humans", mix: "Mix" };
const onOff = (on) => (on ? "On" : "Off");

function openPanel(id) {
  closePanels();
  showEl("col", false);
  showEl("sts", false);
  showEl(id, true);
  showEl("ov", true);
  const first = document.querySelector("#" + id + " button:not([hidden])");
  if (first && first.focus) first.focus({ preventScroll: true });
}

function profNow() {
  if (!LP() && cp === 0) loadProfile(PNAME);
}

function openOutfits() {
  profNow();
  openPanel("scp");
  showEl("scpv", true);
  openGear();
}

function openAch() {
  profNow();
  renderAch();
  openPanel("achp");
}

function openFlags() {
  renderFlags();
  openPanel("flp");
}

function openHS() {
  renderHS();
  openPanel("hsp");
}

function openRS() {
  rsLabels();
  openPanel("rsp");
}

function openThemes() {
  renderThemes();
  openPanel("thp");
}

function settingsLabels() {
  setText("thL", themeOf(THEME).label);
  sliderLabels();
}

// A Run Settings switch: stored at once as its key's words, labels redrawn.
function storeSwitch(key, on, yes = "on", no = "off") {
  lsSet(KP + key, on ? yes : no);
  rsLabels();
}

function setFog(on) {
  FOG = !!on;
  storeSwitch("fog2", FOG);
}

function setRain(on) {
  RAIN = !!on;
  storeSwitch("rain", RAIN);
}

function setTime(night) {
  NIGHT = !!night;
  storeSwitch("time", NIGHT, "night", "day");
}

function setSway(on) {
  SWAY = !!on;
  storeSwitch("sway", SWAY);
}

function setTurbo(on) {
  TURBO = !!on;
  storeSwitch("turbo", TURBO);
}

function setSkiSnd(on) {
  SKISND = !!on;
  storeSwitch("skisnd", SKISND);
}

function setSmooth(on) {
  SMOOTH = !!on;
  storeSwitch("smooth", SMOOTH, "1", "0");
}

function setRobots(v) {
  ROBOS = ROBOTS_LABEL[v] ? v : "robots";
  lsSet(KP + "robots", ROBOS);
  rsLabels();
}

function aurClick() {
  AUR = AUR_NEXT[AUR] || "auto";
  lsSet(KP + "aurora", AUR);
  updAur();
  say(AUR_SAY[AUR], 2);
}

function updAur() {
  setText("bAur", "Aurora: " + ({ auto: "Auto", on: "On", off: "Off" }[AUR] || "Auto"));
}

function rsLabels() {
  setText("bFog", "Fog: " + onOff(FOG));
  setText("bRain", "Rain: " + onOff(RAIN));
  updAur();
  setText("bSway", "Tree Sway: " + onOff(SWAY));
  setText("bTime", NIGHT ? "Night" : "Day");
  setText("bTurbo", "Turbo Mode: " + onOff(TURBO));
  setText("bSkiS", "Ski Sound: " + onOff(SKISND));
  setText("bCtl", "Control Style: " + (SMOOTH ? "Smooth" : "Normal"));
  setText("bRob", "Skiers: " + ROBOTS_LABEL[ROBOS]);
  showEl("bRob", unl("robo"));
  setText("bPl", "Players: " + NP);
  showEl("p2hint", NP === 2);
}

function viewLabel(v) {
  if (v <= 20) return "Top";
  if (v >= 80) return "Bottom";
  return v + "%";
}

function sliderLabels() {
  const v = Math.round(VF * 100);
  setText("sVv", viewLabel(v));
  setText("vsfxV", Math.round(VS * 100) + "%");
  setText("vmusV", Math.round(VM * 100) + "%");
  const set = (id, n) => {
    const e = document.getElementById(id);
    if (e && Number(e.value) !== n) e.value = String(n);
  };
  set("sV", v);
  set("sS", Math.round(VS * 100));
  set("sM", Math.round(VM * 100));
}

function viewInput(v) {
  const n = Math.max(10, Math.min(90, Math.round(Number(v) || 30)));
  VF = n / 100;
  lsSet(KP + "vpos", String(n));
  sliderLabels();
}

// The volume itself, its storage and the preview sounds are the audio
// code's.
function volSlide(kind, v) {
  volInput(kind, v);
  sliderLabels();
}

function wireSlider(id, onInput, onChange) {
  const e = document.getElementById(id);
  if (!e) return;
  e.addEventListener("input", () => onInput(e.value));
  if (onChange) e.addEventListener("change", () => onChange(e.value));
  e.addEventListener("keydown", (ev) => {
    if (ev.key !== "Escape") ev.stopPropagation();
  });
}

function wireCode() {
  const f = document.getElementById("code");
  click("codeB", redeemCode);
  if (!f) return;
  f.addEventListener("keydown", (e) => {
    e.stopPropagation();
    if (e.key === "Enter" && !e.repeat) {
      e.preventDefault();
      redeemCode();
    }
  });
  f.addEventListener("keyup", (e) => e.stopPropagation());
}

function wireSettings() {
  click("bOut", openOutfits);
  click("bFlg", openFlags);
  click("bAch", openAch);
  click("bHS", openHS);
  click("bCh", () => openPanel("chp"));
  click("bRS", openRS);
  click("bTh", openThemes);
  click("bCr", openCredits);
  click("bFog", () => setFog(!FOG));
  click("bRain", () => setRain(!RAIN));
  click("bAur", aurClick);
  click("bSway", () => setSway(!SWAY));
  click("bTime", () => setTime(!NIGHT));
  click("bTurbo", () => setTurbo(!TURBO));
  click("bSkiS", () => setSkiSnd(!SKISND));
  click("bCtl", () => setSmooth(!SMOOTH));
  click("bRob", () => setRobots(ROBOTS_NEXT[ROBOS]));
  click("bPl", () => {
    setPlayers(NP === 2 ? 1 : 2);
    rsLabels();
  });
  wireSlider("sV", viewInput);
  wireSlider("sS", (v) => volSlide("sfx", v), () => volChange("sfx"));
  wireSlider("sM", (v) => volSlide("mus", v), () => volChange("mus"));
  wireCode();
  wirePanels();
  rsLabels();
  settingsLabels();
}
