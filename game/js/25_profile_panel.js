// The Profiles panel and the first-run welcome dialog. User text only ever
// reaches the page as text, never as markup.

let PROF_REN = -1;
let PROF_DEL = -1;
let PROF_MSG_T = 0;
let WELCOME_ON = false;

function el(tag, props, kids) {
  const e = document.createElement(tag);
  if (props) {
    for (const k of Object.keys(props)) {
      if (k === "text") e.textContent = props[k];
      else if (k === "on") for (const ev of Object.keys(props.on)) e.addEventListener(ev, props.on[ev]);
      else e[k] = props[k];
    }
  }
  for (const c of kids || []) if (c) e.appendChild(c);
  return e;
}

function profMsg(text) {
  for (const id of ["prm", "wmsg"]) {
    const m = document.getElementById(id);
    if (m) m.textContent = text;
  }
  clearTimeout(PROF_MSG_T);
  PROF_MSG_T = setTimeout(() => profMsg0(), 3500);
}

function profMsg0() {
  for (const id of ["prm", "wmsg"]) {
    const m = document.getElementById(id);
    if (m) m.textContent = "";
  }
}

// Keys typed in the panel's fields stay there.
function fieldKeys(onEnter, onEscape) {
  return (e) => {
    e.stopPropagation();
    if (e.key === "Enter" && !e.repeat) {
      e.preventDefault();
      onEnter();
    } else if (e.key === "Escape" && onEscape) {
      e.preventDefault();
      onEscape();
    }
  };
}

function nameRow(i, placeholder, label, value, onOk, onCancel) {
  const f = el("input", { type: "text", maxLength: 24, placeholder, value: value || "", autocomplete: "off" });
  f.setAttribute("aria-label", placeholder);
  f.addEventListener("keydown", fieldKeys(() => onOk(f.value), onCancel));
  const kids = [f, el("button", { type: "button", text: label, on: { click: () => onOk(f.value) } })];
  if (onCancel) kids.push(el("button", { type: "button", text: "Cancel", on: { click: onCancel } }));
  return { row: el("div", { className: "prow" }, kids), field: f };
}

function renderProf() {
  const list = document.getElementById("prl");
  if (!list) return;
  list.replaceChildren();
  const live = LP();
  const used = SLOTS.filter(Boolean).length;
  const firstFree = SLOTS.findIndex((n) => !n);
  let focus = null;
  SLOTS.forEach((name, i) => {
    if (!name) {
      if (i !== firstFree) return;
      list.appendChild(nameRow(i, "New profile name", "Create", "", (t) => createProf(i, t)).row);
      return;
    }
    if (i === PROF_REN) {
      const r = nameRow(i, "Name", "Save", name, (t) => renameProf(i, t), () => {
        PROF_REN = -1;
        renderProf();
      });
      list.appendChild(r.row);
      focus = r.field;
      return;
    }
    list.appendChild(profRow(i, name, live, used));
  });
  if (focus) {
    focus.focus();
    focus.select();
  }
}

function profRow(i, name, live, used) {
  const active = pkey(name) === PK;
  const pick = el("button", {
    type: "button", className: "pname", text: (active ? "\u2713 " : "") + name,
    disabled: live && !active,
    on: { click: () => (active ? startRename(i) : pickProf(name)) },
  });
  if (active) pick.title = "Rename";
  const del = el("button", {
    type: "button", text: PROF_DEL === i ? "Sure?" : "Delete",
    disabled: live || used < 2,
    on: { click: () => delProf(i) },
  });
  const row = el("div", { className: "prow" + (active ? " on" : "") }, [pick, del]);
  if (active) row.appendChild(profExtras());
  return row;
}

function startRename(i) {
  if (LP()) {
    profMsg("Finish your run to rename.");
    return;
  }
  PROF_REN = i;
  PROF_DEL = -1;
  renderProf();
}

function profExtras() {
  const box = el("div", { className: "pext" });
  box.appendChild(flagPicker());
  box.appendChild(el("span", { text: "Birthday" }));
  if (BHIDE) {
    box.appendChild(el("span", { text: "Hidden" }));
    box.appendChild(el("button", { type: "button", text: "Show", on: { click: () => setBHide(false) } }));
    return box;
  }
  const d = el("input", { type: "date", min: "1900-01-01", max: localToday(), value: BDAY });
  d.setAttribute("aria-label", "Birthday");
  d.addEventListener("keydown", (e) => e.stopPropagation());
  d.addEventListener("change", () => {
    BDAY = bdayOk(d.value) ? d.value : "";
    saveProfile();
  });
  box.appendChild(d);
  const h = el("button", { type: "button", text: "Hide", on: { click: () => setBHide(true) } });
  h.title = "Hide your birthday on this screen";
  box.appendChild(h);
  return box;
}

function flagPicker() {
  const s = el("select");
  s.setAttribute("aria-label", "Flag");
  const sorted = FLAGS.filter((f) => f.id !== "usa").sort((a, b) => a.name.localeCompare(b.name));
  const opts = [{ id: "none", name: "No flag" }, FLAGS.find((f) => f.id === "usa")].concat(sorted);
  for (const f of opts) s.appendChild(el("option", { value: f.id, text: f.name, selected: f.id === FLAG }));
  s.addEventListener("keydown", (e) => e.stopPropagation());
  s.addEventListener("change", () => setFlag(s.value));
  return el("label", { className: "pflag" }, [el("span", { text: "Flag " }), s]);
}

function localToday() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, "0");
  return d.getFullYear() + "-" + p(d.getMonth() + 1) + "-" + p(d.getDate());
}

function setBHide(on) {
  BHIDE = on;
  saveProfile();
  renderProf();
}

function openProf() {
  PROF_REN = -1;
  PROF_DEL = -1;
  clearTimeout(PROF_MSG_T);
  profMsg0();
  showEl("stp", false);
  showEl("qtw", false);
  showEl("prp", true);
  renderProf();
}

function welcomeShow(on) {
  WELCOME_ON = on;
  showEl("wlc", on);
  showEl("wqt", on);
  showEl("col", !on);
  if (!on) {
    // A hidden name field may keep the focus, and it stops every key.
    const a = document.activeElement;
    const w = document.getElementById("wlc");
    if (a && w && w.contains(a) && a.blur) a.blur();
    return;
  }
  showEl("ov", true);
  setTimeout(() => {
    const f = document.getElementById("wnm");
    if (f && WELCOME_ON) f.focus();
  }, 50);
}

function welcomeGo() {
  const f = document.getElementById("wnm");
  const n = cutName(f ? f.value : "");
  if (!n) {
    profMsg("Type a name first.");
    return;
  }
  renameProf(0, n);
  if (SLOTS[0] !== n) {
    profMsg("Try a different name.");
    return;
  }
  setName(n);
  if (pkey(n) !== PK) loadProfile(n);
  lsDel(KP + "welcome");
  welcomeShow(false);
  nameShown();
}
