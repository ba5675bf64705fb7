// Quit: a click arms the button for 5 s; a second click within that time
// saves, stops the loop and asks the shell to close the window.

const QUIT_ASK = "Return to Desktop?";
const QUIT_ARM_MS = 5000;
const QUIT_BYE_MS = 250;
const QUIT_ARMED = new Map();

function quitReset() {
  for (const id of ["bQt", "bQt2"]) {
    clearTimeout(QUIT_ARMED.get(id));
    QUIT_ARMED.delete(id);
    setText(id, "Quit");
  }
}

function quitClick(btn) {
  if (!QUIT_ARMED.has(btn.id)) {
    btn.textContent = QUIT_ASK;
    QUIT_ARMED.set(btn.id, setTimeout(() => {
      QUIT_ARMED.delete(btn.id);
      btn.textContent = "Quit";
    }, QUIT_ARM_MS));
    return;
  }
  clearTimeout(QUIT_ARMED.get(btn.id));
  QUIT_ARMED.delete(btn.id);
  saveProfile();
  QUIT = true;
  stopSound();
  closeWindow();
  setTimeout(thankYou, QUIT_BYE_MS);
}

function stopSound() {
  try {
    if (AC && AC.state !== "closed") AC.close().catch(() => {});
  } catch (e) {
    // nothing more to stop
  }
  try {
    for (const k of Object.keys(TR)) for (const a of TR[k].els || []) a.pause();
  } catch (e) {
    // nothing more to stop
  }
}

function ignore(p) {
  if (p && typeof p.then === "function") p.then(null, () => {});
  return p;
}

// Every way of closing is tried on its own; none of them may stop the rest.
function closeWindow() {
  const v = window.__VESSA__;
  if (v) {
    try {
      const w = v.window && v.window.getCurrentWindow ? v.window.getCurrentWindow() : null;
      if (w && typeof w.then === "function") ignore(w.then((x) => x && x.close && x.close()));
      else if (w && w.close) ignore(w.close());
    } catch (e) {
      // the next way may work
    }
    try {
      if (v.core && v.core.invoke) ignore(v.core.invoke("plugin:window|close"));
    } catch (e) {
      // the next way may work
    }
  }
  try {
    window.close();
  } catch (e) {
    // the next way may work
  }
  try {
    window.top.close();
  } catch (e) {
    // nothing left to try
  }
}

function thankYou() {
  const box = document.createElement("div");
  box.id = "bye";
  box.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;" +
    "justify-content:center;gap:16px;background:#e8f1fb;color:#1a1a1a;font:16px system-ui,sans-serif;";
  const h = document.createElement("div");
  h.style.cssText = "font-size:26px;font-weight:bold;";
  h.textContent = "Thanks for playing Ombel Hollen!";
  const p = document.createElement("div");
  p.textContent = "You can close this tab now.";
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = "Play again";
  b.style.cssText = "padding:8px 22px;font:inherit;";
  b.addEventListener("click", () => location.reload());
  box.append(h, p, b);
  document.body.replaceChildren(box);
}
