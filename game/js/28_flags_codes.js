// The flag at the cabin, the Flag panel, and the secret words. Typed words
// are only ever looked up in a Map, never as object keys.

const CODEMAP = new Map([
  ["plimbert", { id: "kippah", name: "Kippah" }],
  ["trasp", { id: "bell", name: "Bell Collar" }],
  ["fizzlewump", { id: "cape", name: "Cape" }],
  ["qzv", { id: "cone", name: "Traffic Cone" }],
]);

let FLAG_P = 0;

// Player 1's flag goes to his profile and counts toward every flag chosen;
// player 2's is only stored under its own key.
function setFlag(id, p = 0) {
  const f = flagKnown(id) ? id : "none";
  if (NP === 2 && p === 1) {
    P2FLAG = f;
    lsSet(KP + "p2flag", f);
    renderFlags();
    return;
  }
  FLAG = f;
  lsSet(KP + "flag", f);
  if (f !== "none") {
    STAT.flags = dict(STAT.flags);
    STAT.flags[f] = 1;
  }
  saveProfile();
  if (STAT.flags && FLAGS.every((x) => STAT.flags[x.id])) unlock("worldwide");
  renderFlags();
}

function flagList() {
  const usa = FLAGS.find((f) => f.id === "usa");
  const rest = FLAGS.filter((f) => f.id !== "usa").sort((a, b) => a.name.localeCompare(b.name));
  return [{ id: "none", name: "No flag" }, usa].concat(rest);
}

function flagPlayer(i) {
  FLAG_P = NP === 2 && i === 1 ? 1 : 0;
  renderFlags();
}

function renderFlags() {
  const grid = document.getElementById("fll");
  if (!grid) return;
  const two = NP === 2;
  if (!two) FLAG_P = 0;
  showEl("flw", two);
  for (const [id, i] of [["flw1", 0], ["flw2", 1]]) {
    const b = document.getElementById(id);
    if (b) b.classList.toggle("sel", FLAG_P === i);
  }
  const cur = FLAG_P === 1 ? P2FLAG : FLAG;
  grid.replaceChildren();
  for (const f of flagList()) {
    const on = f.id === cur;
    const pic = flagIcon(f.id);
    pic.classList.add("fpic");
    const b = el("button", { type: "button", className: "flag" + (on ? " sel" : "") }, [pic, el("span", { text: f.name })]);
    b.dataset.id = f.id;
    b.setAttribute("aria-pressed", on ? "true" : "false");
    b.addEventListener("click", () => setFlag(f.id, FLAG_P));
    grid.appendChild(b);
  }
}

function codeMsg(text, bold) {
  const m = document.getElementById("codeM");
  if (!m) return;
  m.textContent = text;
  m.classList.toggle("bold", !!bold);
}

function redeemCode() {
  const f = document.getElementById("code");
  const word = String(f ? f.value : "").trim().toLowerCase().replace(/\s+/g, " ");
  if (!word) {
    codeMsg("Type a word first.");
    return;
  }
  if (f) f.value = "";
  const item = CODEMAP.get(word);
  if (!item) {
    codeMsg("That word doesn't unlock anything.");
    return;
  }
  if (unl(item.id)) {
    codeMsg("Already unlocked: " + item.name + ".");
    return;
  }
  CODES[item.id] = 1;
  saveProfile();
  unlock("summoner");
  renderScarves();
  renderAch();
  codeMsg("Unlocked: " + item.name + "!", true);
  sfx("ach");
}
