"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc, installClock, settle } = require("./harness");

const BODY = `
  <div id=before></div>
  <div id=outer style="overflow:hidden"><span id=first></span><div id=player style="width: 320px; z-index: 3"><video></video></div><span id=after></span></div>
  <div id=direct></div>`;

// A page with the polyfill started; `window.fullscreen` is the window's state
// as the fake window plug-in keeps it, `refuse` makes set_fullscreen fail.
function fullscreenPage({ refuse = false } = {}) {
  const { window } = page({ html: `<!doctype html><html><head></head><body>${BODY}</body></html>` });
  const clock = installClock(window);
  const state = { fullscreen: false, refuse, queryFails: false };
  const calls = fakeIpc(window, {
    answer(command, args) {
      if (command === "plugin:window|set_fullscreen") {
        if (state.refuse) {
          return Promise.reject("not allowed");
        }
        state.fullscreen = args.value;
        return null;
      }
      if (command === "plugin:window|is_fullscreen") {
        return state.queryFails ? Promise.reject("gone") : state.fullscreen;
      }
      return null;
    },
  });
  run(window, "native_handle", "fullscreen_polyfill");
  const events = [];
  for (const name of ["fullscreenchange", "webkitfullscreenchange"]) {
    window.document.addEventListener(name, (e) => events.push(`${name}@${e.target.id || e.target.nodeName}`), true);
  }
  const commands = () => calls.map((c) => c.command.replace("plugin:window|", "") + (c.args.value === undefined ? "" : `(${c.args.value})`));
  return { window, document: window.document, clock, state, calls, commands, events };
}

function place(element) {
  return [element.parentNode && (element.parentNode.id || element.parentNode.nodeName), element.previousSibling && element.previousSibling.id];
}

test("entering lays the element over the viewport only after the window went fullscreen", async () => {
  const { window, document, commands, events } = fullscreenPage();
  const player = document.getElementById("player");
  assert.equal(document.fullscreenEnabled, true);
  assert.equal(document.fullscreenElement, null);
  const entering = player.requestFullscreen();
  assert.equal(player.classList.contains("kezo-fullscreen-element"), false, "nothing before the answer");
  await entering;
  assert.deepEqual(commands(), ["set_fullscreen(true)"]);
  assert.equal(document.fullscreenElement, player);
  assert.equal(document.webkitFullscreenElement, player);
  assert.equal(document.webkitCurrentFullScreenElement, player);
  assert.ok(player.classList.contains("kezo-fullscreen-element"));
  assert.ok(document.body.classList.contains("kezo-fullscreen-active"));
  assert.equal(document.body.lastElementChild, player, "moved to the end of the body");
  assert.ok(player.querySelector("video"), "with its subtree");
  assert.deepEqual(events, [
    "fullscreenchange@#document", "fullscreenchange@player",
    "webkitfullscreenchange@#document", "webkitfullscreenchange@player",
  ]);
  const style = document.getElementById("kezo-fullscreen-style").textContent;
  assert.match(style, /\.kezo-fullscreen-element\{position:fixed!important;/);
  assert.match(style, /background:#000!important/);
  assert.match(style, /z-index:2147483647!important/);

  events.length = 0;
  await document.exitFullscreen();
  assert.deepEqual(commands(), ["set_fullscreen(true)", "set_fullscreen(false)"]);
  assert.equal(document.fullscreenElement, null);
  assert.deepEqual(place(player), ["outer", "first"], "back among its siblings");
  assert.equal(player.classList.contains("kezo-fullscreen-element"), false);
  assert.equal(document.body.classList.contains("kezo-fullscreen-active"), false);
  assert.equal(events.length, 4);
  assert.equal(window.__KEZO_FULLSCREEN_POLYFILL__, true);
});

test("a refused request leaves the page untouched and rejects with the command's error", async () => {
  const { document, events } = fullscreenPage({ refuse: true });
  const player = document.getElementById("player");
  const before = document.body.innerHTML;
  await assert.rejects(player.requestFullscreen(), (error) => error === "not allowed");
  assert.equal(document.body.innerHTML, before);
  assert.equal(document.fullscreenElement, null);
  assert.deepEqual(events, []);
});

test("inline styles the page changed while in fullscreen are written back", async () => {
  const { document } = fullscreenPage();
  const player = document.getElementById("player");
  player.style.setProperty("background-color", "red");
  await player.webkitRequestFullscreen();
  player.style.width = "10px";
  player.style.zIndex = "9";
  player.style.position = "absolute";
  player.style.setProperty("max-height", "4px", "important");
  await document.webkitExitFullscreen();
  assert.equal(player.style.width, "320px");
  assert.equal(player.style.zIndex, "3");
  assert.equal(player.style.position, "");
  assert.equal(player.style.maxHeight, "");
  assert.equal(player.style.backgroundColor, "red", "an untouched shorthand keeps the page's longhand");
});

test("an element whose former parent was removed stays at the end of the body", async () => {
  const { document } = fullscreenPage();
  const player = document.getElementById("player");
  await player.webkitRequestFullScreen();
  document.getElementById("outer").remove();
  await document.webkitCancelFullScreen();
  assert.equal(document.body.lastElementChild, player);
  assert.equal(player.isConnected, true);

  // A removed sibling: appended to the parent that is still there.
  const direct = fullscreenPage();
  const other = direct.document.getElementById("player");
  await other.requestFullscreen();
  direct.document.getElementById("after").remove();
  await direct.document.exitFullscreen();
  assert.deepEqual(place(other), ["outer", "first"]);
  assert.equal(direct.document.getElementById("outer").lastElementChild, other);
});

test("the root element, the body and its children are not moved", async () => {
  for (const pick of [(d) => d.documentElement, (d) => d.body, (d) => d.getElementById("direct")]) {
    const { document } = fullscreenPage();
    const element = pick(document);
    const html = () => document.documentElement.outerHTML.replace(/ class=""/g, "");
    const before = html();
    const next = element.nextSibling;
    await element.requestFullscreen();
    assert.ok(element.classList.contains("kezo-fullscreen-element"));
    assert.equal(element.nextSibling, next, "not moved while in fullscreen");
    await document.exitFullscreen();
    assert.equal(html(), before);
  }
});

test("a second request puts the first element back while the window stays fullscreen", async () => {
  const { document, commands } = fullscreenPage();
  const player = document.getElementById("player");
  const before = document.getElementById("before");
  await player.requestFullscreen();
  await before.requestFullscreen();
  assert.equal(document.fullscreenElement, before);
  assert.deepEqual(place(player), ["outer", "first"]);
  assert.equal(player.classList.contains("kezo-fullscreen-element"), false);
  assert.ok(document.body.classList.contains("kezo-fullscreen-active"));
  await document.exitFullscreen();
  assert.deepEqual(commands(), ["set_fullscreen(true)", "set_fullscreen(true)", "set_fullscreen(false)"]);
  assert.equal(document.body.firstElementChild, before);
});

test("the monitor leaves element fullscreen when the window left it another way", async () => {
  const { document, clock, state, commands } = fullscreenPage();
  const player = document.getElementById("player");
  await player.requestFullscreen();
  state.queryFails = true;
  clock.advance(500);
  await settle();
  assert.equal(document.fullscreenElement, player, "failed queries are ignored");
  state.queryFails = false;
  clock.advance(500);
  await settle();
  assert.equal(document.fullscreenElement, player, "still fullscreen");
  state.fullscreen = false; // the window manager took it away
  clock.advance(499);
  await settle();
  assert.equal(document.fullscreenElement, player);
  clock.advance(1);
  await settle();
  assert.equal(document.fullscreenElement, null);
  assert.deepEqual(place(player), ["outer", "first"]);
  const queries = commands().filter((c) => c === "is_fullscreen").length;
  clock.advance(5000);
  await settle();
  assert.equal(commands().filter((c) => c === "is_fullscreen").length, queries, "the monitor stopped");
});

test("Escape leaves element fullscreen without cancelling the key", async () => {
  const { window, document } = fullscreenPage();
  const player = document.getElementById("player");
  await player.requestFullscreen();
  const key = new window.KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
  player.dispatchEvent(key);
  await settle();
  assert.equal(key.defaultPrevented, false);
  assert.equal(document.fullscreenElement, null);
  // Without an element Escape sends nothing.
  await document.exitFullscreen();
});

test("until the native handle exists the engine's interface stays; then it retries every 100 ms", async () => {
  const { window } = page();
  const clock = installClock(window);
  const engine = window.Element.prototype.requestFullscreen;
  run(window, "fullscreen_polyfill");
  clock.advance(1000);
  assert.equal(window.Element.prototype.requestFullscreen, engine);
  run(window, "native_handle");
  fakeIpc(window);
  clock.advance(99);
  assert.equal(window.Element.prototype.requestFullscreen, engine);
  clock.advance(1);
  assert.notEqual(window.Element.prototype.requestFullscreen, engine);
  assert.equal(window.document.fullscreenEnabled, true);
  assert.equal(window.document.querySelectorAll("#kezo-fullscreen-style").length, 1);
  run(window, "fullscreen_polyfill");
  clock.advance(1000);
  assert.equal(window.document.querySelectorAll("#kezo-fullscreen-style").length, 1, "a second run does nothing");
});
