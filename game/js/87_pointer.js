// The mouse or any pointer on the game view: steering toward the pointer,
// and the primary button for the powers. With two players it is player 1's.

function ptrAt(e) {
  const c = byId("c");
  const r = c && c.getBoundingClientRect ? c.getBoundingClientRect() : { left: 0, top: 0 };
  return { x: (e.clientX - r.left) / PIX, y: (e.clientY - r.top) / PIX };
}

// A pointer event without a type (synthetic ones) is a mouse.
function isMouse(e) {
  return !e.pointerType || e.pointerType === "mouse";
}

function ptrMove(e) {
  if (s.mode !== "play") return;
  if (isMouse(e) || e.buttons) s.ptr = ptrAt(e);
}

function fireUsable() {
  return flameOk() || sawLive();
}

function ptrDown(e) {
  const at = ptrAt(e);
  if (s.mode === "play") s.ptr = at;
  if (e.button !== 0 && e.button != null) return;
  bellRing();
  lmbDown = true;
  kosherTry();
  const live = s.mode === "play" && !PAUSED && !s.lift;
  if (live && fireUsable()) firing = true;
  if (live && !s.crash && snowOk()) {
    throwSnow(at.x, at.y);
  }
}

function ptrUp() {
  firing = false;
  lmbDown = false;
}

function pointerWire() {
  const c = byId("c");
  if (c) {
    c.addEventListener("pointermove", ptrMove);
    c.addEventListener("pointerdown", ptrDown);
  }
  window.addEventListener("pointerup", ptrUp);
  window.addEventListener("pointercancel", ptrUp);
}
