"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { runtimePage, installClock, settle, dispatchTrusted } = require("./harness");

async function keysPage({ config = {}, answer, storedZoom, html } = {}) {
  const fixture = runtimePage({
    config,
    answer,
    html,
    before: (window) => {
      if (storedZoom !== undefined) {
        window.localStorage.setItem("htmlZoom", storedZoom);
      }
    },
  });
  const { window } = fixture;
  const commands = [];
  const result = { ...fixture, commands, execAnswer: null };
  window.document.execCommand = (name, ui, value) => {
    commands.push(value === undefined ? name : [name, value]);
    return result.execAnswer ? result.execAnswer(name) : true;
  };
  const clipboard = { written: [], text: "", reads: 0 };
  Object.defineProperty(window.navigator, "clipboard", {
    value: {
      writeText: (text) => {
        clipboard.written.push(text);
        return Promise.resolve();
      },
      readText: () => {
        clipboard.reads += 1;
        return Promise.resolve(clipboard.text);
      },
    },
  });
  // jsdom does not compute isContentEditable.
  for (const element of window.document.querySelectorAll("[contenteditable]")) {
    Object.defineProperty(element, "isContentEditable", { value: true });
  }
  await fixture.ready;
  await settle();
  result.clipboard = clipboard;
  return result;
}

function key(window, type, init, { trusted = false, target = window.document.activeElement || window.document.body } = {}) {
  const event = new window.KeyboardEvent(type, { bubbles: true, cancelable: true, ...init });
  return trusted ? dispatchTrusted(target, event) : target.dispatchEvent(event);
}

function stroke(window, init, options) {
  key(window, "keydown", init, options);
  key(window, "keyup", init, options);
}

function sent(calls) {
  return calls.map((c) => (c.args === undefined ? c.command : [c.command, c.args]));
}

test("zoom: stored per site, stepped by the keys within 30 and 200, sent as a percentage", async () => {
  const cases = [
    // [stored, configured zoom, keys, set_zoom percents, stored after]
    [undefined, 100, [], [], null],
    [undefined, 125, [], [125], "125%"],
    [undefined, 125, ["="], [125, 135], "135%"],
    ["110%", 125, [], [110], "110%"],
    ["200%", 100, ["="], [200, 200], "200%"],
    ["250%", 100, ["="], [250, 200], "200%"],
    ["30%", 100, ["-"], [30, 30], "30%"],
    ["20%", 100, ["-"], [20, 30], "30%"],
    ["70%", 100, ["0"], [70, 100], "100%"],
    [undefined, 100, ["=", "=", "-", "+"], [110, 120, 110, 120], "120%"],
    ["abc", 100, [], [100], "100%"],
  ];
  for (const [stored, zoom, keys, percents, after] of cases) {
    const { window, calls } = await keysPage({ config: { zoom }, storedZoom: stored });
    for (const k of keys) {
      key(window, "keyup", { key: k, ctrlKey: true });
    }
    await settle();
    const got = calls.filter((c) => c.command === "set_zoom").map((c) => c.args.percent);
    assert.deepEqual(got, percents, `${stored} ${zoom} ${keys}`);
    assert.equal(window.localStorage.getItem("htmlZoom"), after, `${stored} ${zoom} ${keys}`);
  }
});

test("setZoom takes a number or a text and sends any number", async () => {
  const { window, calls } = await keysPage();
  window.setZoom("333%");
  window.setZoom(12.5);
  window.setZoom("none");
  await settle();
  assert.deepEqual(calls.filter((c) => c.command === "set_zoom").map((c) => c.args.percent), [333, 12.5, 100]);
  assert.equal(window.localStorage.getItem("htmlZoom"), "100%");
});

test("a rejected set_zoom never reaches the page", async () => {
  const { window, consoleLines } = await keysPage({ answer: () => Promise.reject("Failed to set zoom: x") });
  key(window, "keyup", { key: "=", ctrlKey: true });
  await settle();
  assert.equal(window.localStorage.getItem("htmlZoom"), "110%");
  assert.deepEqual(consoleLines.error, []);
});

test("window keys act on keydown, unless the page took the key", async () => {
  const cases = [
    // [name, init, page cancels, expected commands]
    ["Ctrl+W closes", { key: "w", ctrlKey: true }, false, [["plugin:window|close", { label: "kezo" }]]],
    ["Ctrl+W with caps lock", { key: "W", ctrlKey: true }, false, [["plugin:window|close", { label: "kezo" }]]],
    ["Ctrl+Q quits", { key: "q", ctrlKey: true }, false, ["quit_app"]],
    ["Alt+Left goes back", { key: "ArrowLeft", altKey: true }, false, [["webview_navigate", { action: "back" }]]],
    ["Alt+Right goes forward", { key: "ArrowRight", altKey: true }, false, [["webview_navigate", { action: "forward" }]]],
    ["Ctrl+W the page used", { key: "w", ctrlKey: true }, true, []],
    ["Alt+Left an editor used", { key: "ArrowLeft", altKey: true }, true, []],
    ["Ctrl+W held down", { key: "w", ctrlKey: true, repeat: true }, false, []],
    ["Ctrl+Shift+W", { key: "W", ctrlKey: true, shiftKey: true }, false, []],
    ["Ctrl+Alt+Q", { key: "q", ctrlKey: true, altKey: true }, false, []],
    ["Alt+Shift+Left", { key: "ArrowLeft", altKey: true, shiftKey: true }, false, []],
    ["plain w", { key: "w" }, false, []],
  ];
  for (const [name, init, pageCancels, expected] of cases) {
    const { window, calls } = await keysPage({ html: "<!doctype html><body><input id=i></body>" });
    const input = window.document.getElementById("i");
    input.focus();
    if (pageCancels) {
      input.addEventListener("keydown", (event) => event.preventDefault());
    }
    key(window, "keydown", init, { target: input });
    await settle();
    assert.deepEqual(sent(calls), expected, name);
  }
});

test("Ctrl keyup keys act when the key is released, whatever the page did", async () => {
  const cases = [
    ["[", [["webview_navigate", { action: "back" }]]],
    ["]", [["webview_navigate", { action: "forward" }]]],
    ["r", [["webview_navigate", { action: "reload" }]]],
    ["R", []],
  ];
  for (const [k, expected] of cases) {
    const { window, calls } = await keysPage();
    window.document.body.addEventListener("keyup", (event) => event.preventDefault());
    key(window, "keydown", { key: k, ctrlKey: true, shiftKey: k === "R" });
    await settle();
    assert.deepEqual(sent(calls), [], `${k} does nothing when pressed`);
    key(window, "keyup", { key: k, ctrlKey: true, shiftKey: k === "R" });
    await settle();
    assert.deepEqual(sent(calls), expected, k);
  }

  const { window } = await keysPage();
  const scrolls = [];
  window.scrollTo = (x, y) => scrolls.push([x, y]);
  Object.defineProperty(window.document.body, "scrollHeight", { value: 4321 });
  key(window, "keyup", { key: "ArrowDown", ctrlKey: true });
  key(window, "keyup", { key: "ArrowUp", ctrlKey: true, altKey: true });
  assert.deepEqual(scrolls, [[0, 4321], [0, 0]]);
});

test("history falls back to the page when webview_navigate is refused", async () => {
  const { window } = await keysPage({ answer: () => Promise.reject("no") });
  const steps = [];
  Object.defineProperty(window.history, "back", { value: () => steps.push("back") });
  Object.defineProperty(window.history, "forward", { value: () => steps.push("forward") });
  key(window, "keyup", { key: "[", ctrlKey: true });
  key(window, "keydown", { key: "ArrowRight", altKey: true });
  await settle();
  await settle();
  assert.deepEqual(steps, ["back", "forward"]);
});

test("F11 toggles the window's fullscreen for real key presses only", async () => {
  const fullscreen = { now: false };
  const answer = (command, args) => {
    if (command === "plugin:window|is_fullscreen") return fullscreen.now;
    if (command === "plugin:window|set_fullscreen") fullscreen.now = args.value;
    return null;
  };
  const { window, calls } = await keysPage({ answer });
  let pageSaw = 0;
  window.addEventListener("keydown", () => (pageSaw += 1), true);
  window.document.body.addEventListener("keydown", () => (pageSaw += 1));

  key(window, "keydown", { key: "F11" });
  await settle();
  assert.deepEqual(sent(calls), [], "a page-made F11 does nothing");
  pageSaw = 0;

  const notCancelled = key(window, "keydown", { key: "F11", shiftKey: true }, { trusted: true });
  await settle();
  assert.equal(notCancelled, false);
  assert.equal(pageSaw, 1, "only the window's capture listener, which runs before ours, saw it");
  assert.equal(fullscreen.now, true);
  key(window, "keydown", { key: "F11", repeat: true }, { trusted: true });
  await settle();
  assert.equal(fullscreen.now, true, "a held key toggles once");
  key(window, "keydown", { key: "F11" }, { trusted: true });
  await settle();
  assert.equal(fullscreen.now, false);
  assert.deepEqual(sent(calls), [
    ["plugin:window|is_fullscreen", { label: "kezo" }],
    ["plugin:window|set_fullscreen", { label: "kezo", value: true }],
    ["plugin:window|is_fullscreen", { label: "kezo" }],
    ["plugin:window|set_fullscreen", { label: "kezo", value: false }],
  ]);
});

test("F11 leaves element fullscreen first", async () => {
  const { window, calls } = await keysPage({ answer: () => false });
  let exits = 0;
  Object.defineProperty(window.document, "fullscreenElement", { value: window.document.body });
  window.document.exitFullscreen = () => {
    exits += 1;
    return Promise.resolve();
  };
  key(window, "keydown", { key: "F11" }, { trusted: true });
  await settle();
  assert.equal(exits, 1);
  assert.deepEqual(sent(calls), [["plugin:window|is_fullscreen", { label: "kezo" }]]);
});

test("Ctrl+L copies the address, through a text field when the clipboard refuses", async () => {
  const { window, clipboard, commands } = await keysPage();
  key(window, "keydown", { key: "l", ctrlKey: true });
  await settle();
  assert.deepEqual(clipboard.written, ["https://app.example.com/index.html"]);
  assert.deepEqual(commands, []);

  window.navigator.clipboard.writeText = () => Promise.reject(new Error("denied"));
  let copied = null;
  window.document.execCommand = (name) => {
    const area = window.document.querySelector("textarea");
    copied = [name, area.value, area.readOnly, area.selectionEnd];
    return true;
  };
  key(window, "keydown", { key: "l", ctrlKey: true });
  await settle();
  assert.deepEqual(copied, ["copy", "https://app.example.com/index.html", true, 34]);
  assert.equal(window.document.querySelector("textarea"), null, "the field is gone again");
});

test("with disabled_web_shortcuts only the clipboard keys and the input-method guard stay", async () => {
  const { window, calls, commands, clipboard } = await keysPage({
    config: { disabled_web_shortcuts: true, zoom: 125 },
    html: "<!doctype html><body><input id=i value=abc></body>",
  });
  const input = window.document.getElementById("i");
  input.focus();
  key(window, "keydown", { key: "F11" }, { trusted: true });
  for (const init of [{ key: "w", ctrlKey: true }, { key: "q", ctrlKey: true }, { key: "l", ctrlKey: true }, { key: "ArrowLeft", altKey: true }]) {
    key(window, "keydown", init, { target: input });
  }
  for (const k of ["=", "-", "0", "r", "[", "]"]) {
    key(window, "keyup", { key: k, ctrlKey: true });
  }
  key(window, "keydown", { key: "c", ctrlKey: true }, { trusted: true, target: input });
  await settle();
  assert.deepEqual(sent(calls), [["set_zoom", { percent: 125 }]], "only the zoom of the configuration at load");
  assert.deepEqual(clipboard.written, []);
  assert.deepEqual(commands, ["copy"]);
});

test("clipboard keys in editable fields", async () => {
  const html =
    "<!doctype html><body><input id=text><input id=box type=checkbox><div id=ed contenteditable=true>rich</div><p id=p>words</p></body>";
  const cases = [
    // [focus, key, trusted, selection, commands, cancelled]
    ["text", "c", true, false, ["copy"], true],
    ["p", "c", true, true, ["copy"], true],
    ["p", "c", true, false, [], false],
    ["text", "c", false, false, [], false],
    ["text", "x", true, false, ["cut"], true],
    ["p", "x", true, true, [], false],
    ["text", "v", true, false, [], false],
    ["text", "a", true, false, [], true],
    ["ed", "a", true, false, [], true],
    ["p", "a", true, false, [], false],
  ];
  for (const [focus, k, trusted, selection, commands, cancelled] of cases) {
    const fixture = await keysPage({ html });
    const { window } = fixture;
    const element = window.document.getElementById(focus);
    if (focus !== "p") element.focus();
    if (selection) window.getSelection().selectAllChildren(element);
    const notCancelled = key(window, "keydown", { key: k, ctrlKey: true }, { trusted, target: element });
    assert.deepEqual(fixture.commands, commands, `${focus} ${k}`);
    assert.equal(!notCancelled, cancelled, `${focus} ${k}`);
    if (k === "a" && cancelled) {
      const selected = focus === "ed" ? String(window.getSelection()) : "whole field";
      assert.equal(selected, focus === "ed" ? "rich" : "whole field");
    }
  }
});

async function pastePage() {
  const fixture = await keysPage({
    html: "<!doctype html><body><input id=i value='ab'><input id=ro readonly><textarea id=t></textarea></body>",
  });
  const { window } = fixture;
  let now = 1000;
  window.Date.now = () => now;
  fixture.clipboard.text = "pasted";
  fixture.execAnswer = (name) => name !== "insertText";
  const input = window.document.getElementById("i");
  input.focus();
  input.setSelectionRange(1, 1);
  const inputs = [];
  input.addEventListener("input", () => inputs.push(input.value));
  return Object.assign(fixture, {
    input,
    inputs,
    advance: (ms) => (now += ms),
    down: (init = {}) => key(window, "keydown", { key: "v", ctrlKey: true, ...init }, { trusted: true, target: window.document.activeElement }),
    up: () => key(window, "keyup", { key: "v", ctrlKey: true }, { trusted: true, target: window.document.activeElement }),
    enginePaste: () =>
      dispatchTrusted(window.document.activeElement, new window.Event("paste", { bubbles: true, cancelable: true })),
  });
}

test("Ctrl+V pastes once: the engine's paste, else the clipboard text on release", async () => {
  {
    const p = await pastePage();
    p.down();
    p.enginePaste();
    p.up();
    await settle();
    assert.equal(p.clipboard.reads, 0, "the engine pasted; nothing more");
  }
  {
    const p = await pastePage();
    p.down();
    p.advance(4999);
    p.up();
    await settle();
    assert.equal(p.input.value, "apastedb", "inserted at the caret");
    assert.equal(p.input.selectionStart, 7, "caret after the text");
    assert.deepEqual(p.inputs, ["apastedb"]);
    assert.deepEqual(p.commands, [["insertText", "pasted"]], "the engine's insertText is tried first");
    p.up();
    await settle();
    assert.equal(p.clipboard.reads, 1, "a second release finds nothing armed");
  }
  {
    const p = await pastePage();
    p.down();
    p.advance(5001);
    p.up();
    await settle();
    assert.equal(p.input.value, "ab", "too late");
  }
  {
    const p = await pastePage();
    p.down();
    p.advance(4000);
    p.down({ repeat: true });
    p.advance(4000);
    p.up();
    await settle();
    assert.equal(p.input.value, "apastedb", "a held key keeps the fallback fresh");
  }
  {
    const p = await pastePage();
    p.down();
    p.window.document.getElementById("t").focus();
    p.up();
    await settle();
    assert.equal(p.clipboard.reads, 0, "the focus moved");
  }
  {
    const p = await pastePage();
    p.window.document.getElementById("ro").focus();
    p.down();
    p.up();
    await settle();
    assert.equal(p.clipboard.reads, 0, "a read-only field takes no paste");
  }
  {
    const p = await pastePage();
    p.down({ repeat: true });
    p.up();
    await settle();
    assert.equal(p.clipboard.reads, 0, "a repeat never arms");
  }
  {
    const p = await pastePage();
    p.clipboard.text = "";
    p.down();
    p.up();
    await settle();
    assert.deepEqual(p.inputs, [], "an empty clipboard inserts nothing");
  }
});

test("triggerPasteAsPlainText inserts only the plain text, for 100 ms", async () => {
  const fixture = await keysPage({ html: "<!doctype html><body><div id=ed contenteditable=true></div></body>" });
  const { window } = fixture;
  const clock = installClock(window);
  const pageSaw = [];
  window.document.body.addEventListener("paste", () => pageSaw.push("paste"));
  function paste() {
    const event = new window.Event("paste", { bubbles: true, cancelable: true });
    event.clipboardData = { getData: (type) => (type === "text/plain" ? "plain words" : "<b>rich</b>") };
    return window.document.getElementById("ed").dispatchEvent(event);
  }
  window.document.execCommand = (name, ui, value) => {
    fixture.commands.push(value === undefined ? name : [name, value]);
    if (name === "paste") assert.equal(paste(), false);
    return true;
  };
  window.triggerPasteAsPlainText();
  assert.deepEqual(fixture.commands, ["paste", ["insertText", "plain words"]]);
  assert.deepEqual(pageSaw, []);
  clock.advance(100);
  assert.equal(paste(), true, "after 100 ms pastes are the page's again");
  assert.deepEqual(pageSaw, ["paste"]);
});

test("an input method's Enter never reaches the page, and is not cancelled", async () => {
  const { window } = await keysPage({ html: "<!doctype html><body><input id=i></body>" });
  const input = window.document.getElementById("i");
  const seen = [];
  input.addEventListener("keydown", (event) => seen.push(event.key));
  for (const init of [{ key: "Enter", keyCode: 229 }, { key: "Process" }, { key: "Enter", keyCode: 13 }]) {
    assert.equal(key(window, "keydown", init, { target: input }), true);
  }
  assert.deepEqual(seen, ["Enter"]);
});

test("the drag strip of a window without decorations", async () => {
  const fullscreen = { now: false };
  const { window, calls } = await keysPage({
    config: { hide_window_decorations: true },
    answer: (command, args) => {
      if (command === "plugin:window|is_fullscreen") return fullscreen.now;
      if (command === "plugin:window|set_fullscreen") fullscreen.now = args.value;
      return null;
    },
  });
  const strip = window.document.getElementById("kezo-top-dom");
  assert.ok(strip, "added for a window without decorations");
  const press = (init) => strip.dispatchEvent(new window.MouseEvent("mousedown", { bubbles: true, cancelable: true, ...init }));
  assert.equal(press({ buttons: 1, detail: 1 }), false, "a press never selects text");
  press({ buttons: 1, detail: 2 });
  press({ buttons: 3, detail: 1 });
  strip.dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true }));
  await settle();
  assert.deepEqual(sent(calls).map((c) => c[0]), [
    "plugin:window|start_dragging",
    "plugin:window|is_fullscreen",
    "plugin:window|set_fullscreen",
  ]);
  assert.equal(fullscreen.now, true);

  const decorated = await keysPage();
  assert.equal(decorated.window.document.getElementById("kezo-top-dom"), null);
});
