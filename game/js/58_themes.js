// The six looks: the classic bevelled grey one and five flat desktop ones,
// chosen by body classes the style sheet keys on. "light" is also what the
// shell's theme sync reads to pick the light window theme.

const THN = [
  ["classic", "Classic", []],
  ["win10", "Windows 10 (Light)", ["modern", "light", "w10"]],
  ["win10d", "Windows 10 (Dark)", ["modern", "w10", "w10d"]],
  ["gnome", "GNOME (Light)", ["modern", "light", "gnome", "w10"]],
  ["gnomed", "GNOME (Dark)", ["modern", "w10", "gnomed"]],
  ["gnomeg", "GNOME (Gray)", ["modern", "light", "gnomeg", "w10"]],
].map(([id, label, cls]) => ({ id, label, cls }));
const THEME_CLASSES = ["modern", "light", "w10", "w10d", "gnome", "gnomed", "gnomeg"];

function themeOf(id) {
  return THN.find((t) => t.id === id) || THN.find((t) => t.id === "gnomeg");
}

function setTheme(id) {
  const t = themeOf(id);
  // The default stays unstored until a look is chosen.
  const stored = lsGet(KP + "theme");
  if (stored !== t.id && (stored !== null || t.id !== THEME)) lsSet(KP + "theme", t.id);
  THEME = t.id;
  const body = document.body;
  for (const c of THEME_CLASSES) body.classList.toggle(c, t.cls.includes(c));
  setText("thL", t.label);
  renderThemes();
  // The cog is drawn once the first HUD refresh shows it.
  if (shown("bT")) drawGear();
  readTheme();
}

function renderThemes() {
  const list = document.getElementById("thl");
  if (!list) return;
  if (!list.children.length) {
    for (const t of THN) {
      const b = el("button", { type: "button", text: t.label });
      b.dataset.theme = t.id;
      b.addEventListener("click", () => setTheme(t.id));
      list.appendChild(b);
    }
  }
  for (const b of list.children) {
    const on = b.dataset.theme === THEME;
    b.classList.toggle("sel", on);
    b.setAttribute("aria-pressed", on ? "true" : "false");
    b.textContent = (on ? "\u2713 " : "") + themeOf(b.dataset.theme).label;
  }
}
