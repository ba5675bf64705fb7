"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, installClock, settle } = require("./harness");

function findPage(body, { config = { enable_find: true }, highlights = false, userAgent } = {}) {
  const { window } = page({ html: `<!doctype html><html><head></head><body>${body}</body></html>` });
  const clock = installClock(window);
  if (userAgent) {
    Object.defineProperty(window.navigator, "userAgent", { value: userAgent });
  }
  let registry = null;
  if (highlights) {
    // The engine's named highlights, as far as the script uses them.
    registry = new Map();
    window.Highlight = class {
      constructor(...ranges) {
        this.ranges = new Set(ranges);
      }
      add(range) {
        this.ranges.add(range);
      }
    };
    window.CSS = { highlights: registry };
  }
  window.kezoConfig = config;
  run(window, "find");
  return { window, document: window.document, clock, registry, find: window.kezoFind };
}

// Copied into this realm, for deep comparisons.
function plain(value) {
  return JSON.parse(JSON.stringify(value));
}

function panelTexts(document) {
  return {
    counter: document.querySelector("[data-kezo-find-counter]").textContent,
    status: document.querySelector("[data-kezo-find-status]").textContent,
  };
}

function marked(document) {
  return [...document.querySelectorAll("mark[data-kezo-find]")].map((m) => m.textContent);
}

function key(window, init, target = window.document.body) {
  const event = new window.KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

test("matches are counted without overlap, in any case, and highlighted with marks", () => {
  const { document, find } = findPage("<p>aaaa</p><p>Sky SKY sky</p>");
  find.open();
  assert.equal(find.search("aa").matchCount, 2);
  assert.deepEqual(marked(document), ["aa", "aa"]);
  const state = find.search("sky");
  assert.deepEqual(plain(state), { enabled: true, isOpen: true, query: "sky", matchCount: 3, activeIndex: 0, truncated: false });
  assert.deepEqual(marked(document), ["Sky", "SKY", "sky"]);
  assert.equal(document.querySelector("mark[data-kezo-find-active]").textContent, "Sky");
  assert.deepEqual(panelTexts(document), { counter: "1/3", status: "" });
  assert.equal(document.body.querySelectorAll("p")[1].textContent, "Sky SKY sky", "the text is unchanged");
});

test("text of form fields, hidden and editable elements and the panel is never found", () => {
  const { find } = findPage(
    "<p>snow</p><input value=snow><textarea>snow</textarea><select><option>snow</option></select>" +
      "<div hidden><span>snow</span></div><div aria-hidden=true>snow</div>" +
      "<div contenteditable=true><b>snow</b></div><script>var snow</script><style>.snow{}</style>" +
      "<noscript>snow</noscript><div style='display:none'>snow</div>",
  );
  find.open();
  // The page's own "snow" and the one hidden only by style.
  assert.equal(find.search("snow").matchCount, 2);
  assert.equal(find.search("Find").matchCount, 0, "the panel's own texts are skipped");
});

test("the counter stops at 1000 with a plus; no matches read No results", () => {
  const { document, find } = findPage(`<p>${"x ".repeat(1200)}</p><p>${"y ".repeat(1000)}</p>`);
  find.open();
  let state = find.search("x");
  assert.equal(state.matchCount, 1000);
  assert.equal(state.truncated, true);
  assert.deepEqual(panelTexts(document), { counter: "1/1000+", status: "" });
  state = find.search("y");
  assert.equal(state.truncated, true, "exactly 1000 counts as truncated too");
  find.search("avalanche");
  assert.deepEqual(panelTexts(document), { counter: "0/0", status: "No results" });
  find.search("");
  assert.deepEqual(panelTexts(document), { counter: "0/0", status: "" });
});

test("next and previous wrap around and move the active mark", () => {
  const { document, find } = findPage("<p>lift</p><p>lift</p><p>lift</p>");
  find.open();
  find.search("lift");
  const active = () => [...document.querySelectorAll("mark")].findIndex((m) => m.hasAttribute("data-kezo-find-active"));
  assert.equal(find.previous().activeIndex, 2);
  assert.equal(active(), 2);
  assert.equal(find.next().activeIndex, 0);
  assert.equal(find.next().activeIndex, 1);
  assert.equal(active(), 1);
  assert.deepEqual(panelTexts(document), { counter: "2/3", status: "" });
  assert.equal(document.querySelectorAll("[data-kezo-find-active]").length, 1);
});

test("typing searches 120 ms after the last change", () => {
  const { window, document, clock, find } = findPage("<p>powder</p>");
  find.open();
  const field = document.querySelector("#kezo-find-panel input");
  for (const text of ["p", "po", "pow"]) {
    field.value = text;
    field.dispatchEvent(new window.Event("input"));
    clock.advance(100);
  }
  assert.equal(find.getState().query, "", "every change restarts the delay");
  clock.advance(19);
  assert.equal(find.getState().query, "");
  clock.advance(1);
  assert.deepEqual([find.getState().query, find.getState().matchCount], ["pow", 1]);
});

test("page changes are searched while open and ignored while closed", async () => {
  const { window, document, clock, find } = findPage("<p id=a>mogul</p>");
  find.open();
  find.search("mogul");
  const more = document.createElement("p");
  more.textContent = "another mogul";
  document.body.appendChild(more);
  await settle();
  clock.advance(119);
  assert.equal(find.getState().matchCount, 1);
  clock.advance(1);
  assert.equal(find.getState().matchCount, 2);
  // The script's own marks and counter do not start a new search.
  await settle();
  clock.advance(1000);
  assert.equal(find.getState().matchCount, 2);

  find.close();
  assert.deepEqual(marked(document), []);
  assert.equal(document.body.textContent.includes("another mogul"), true);
  document.getElementById("a").textContent = "mogul mogul";
  await settle();
  clock.advance(1000);
  assert.equal(find.getState().matchCount, 0, "nothing while closed");

  // Reopening searches the kept text again and restores the highlights.
  const state = find.open();
  assert.deepEqual([state.query, state.matchCount, state.isOpen], ["mogul", 3, true]);
  assert.deepEqual(marked(document), ["mogul", "mogul", "mogul"]);
  await new Promise((resolve) => window.requestAnimationFrame(resolve));
  assert.equal(document.activeElement, document.querySelector("#kezo-find-panel input"));
});

test("the shortcut table", () => {
  const { window } = findPage("<p>x</p>");
  const action = window.kezoFind.getFindShortcutAction;
  const cases = [
    [{ key: "f", ctrlKey: true }, "open"],
    [{ key: "F", ctrlKey: true }, "open"],
    [{ key: "f", ctrlKey: true, shiftKey: true }, ""],
    [{ key: "f", ctrlKey: true, altKey: true }, ""],
    [{ key: "f", ctrlKey: true, metaKey: true }, ""],
    [{ key: "f" }, ""],
    [{ key: "g", ctrlKey: true }, "next"],
    [{ key: "G", ctrlKey: true, shiftKey: true }, "previous"],
    [{ key: "h", ctrlKey: true }, ""],
  ];
  for (const [init, expected] of cases) {
    assert.equal(action(new window.KeyboardEvent("keydown", init)), expected, JSON.stringify(init));
  }
  const mac = findPage("<p>x</p>", { userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)" });
  assert.equal(mac.find.getFindShortcutAction(new mac.window.KeyboardEvent("keydown", { key: "f", ctrlKey: true })), "");
});

test("Ctrl+F opens the panel, the page's own cancelled Ctrl+F wins, Ctrl+G is inert while closed", () => {
  const { window, document, find } = findPage("<p>gate gate</p>");
  assert.equal(key(window, { key: "g", ctrlKey: true }), true, "cancelled while closed");
  assert.equal(find.getState().activeIndex, -1);
  assert.equal(document.getElementById("kezo-find-panel"), null);

  assert.equal(key(window, { key: "f", ctrlKey: true }), true);
  const panel = document.getElementById("kezo-find-panel");
  assert.equal(panel.getAttribute("data-visible"), "true");
  const field = panel.querySelector("input");
  field.value = "gate";
  // The first step searches the field's text, then steps.
  key(window, { key: "Enter" }, field);
  assert.deepEqual([find.getState().matchCount, find.getState().activeIndex], [2, 1]);
  key(window, { key: "Enter" }, field);
  assert.equal(find.getState().activeIndex, 0);
  key(window, { key: "Enter", shiftKey: true }, field);
  assert.equal(find.getState().activeIndex, 1);
  key(window, { key: "Escape" }, field);
  assert.equal(panel.hasAttribute("data-visible"), false);
  assert.equal(find.getState().isOpen, false);
  assert.equal(key(window, { key: "g", ctrlKey: true }), true);
  assert.equal(find.getState().matchCount, 0, "closing cleared the matches");

  const own = findPage("<p>x</p>");
  own.document.addEventListener("keydown", (event) => event.preventDefault());
  key(own.window, { key: "f", ctrlKey: true });
  assert.equal(own.find.getState().isOpen, false);
  assert.equal(own.document.getElementById("kezo-find-panel"), null);
});

test("the panel's parts and the buttons", () => {
  const { document, find } = findPage("<p>run run</p>");
  find.open();
  const panel = document.getElementById("kezo-find-panel");
  assert.equal(panel.getAttribute("role"), "search");
  assert.equal(panel.getAttribute("aria-label"), "Find in page");
  assert.deepEqual(
    [...panel.children].map((c) => [c.tagName, c.getAttribute("aria-label") || c.textContent]),
    [["INPUT", "Find in page"], ["SPAN", "0/0"], ["BUTTON", "Find Previous"], ["BUTTON", "Find Next"], ["BUTTON", "Close Find"], ["SPAN", ""]],
  );
  const field = panel.querySelector("input");
  assert.deepEqual([field.type, field.placeholder, field.getAttribute("autocomplete")], ["search", "Find", "off"]);
  assert.ok(document.getElementById("kezo-find-style"));
  field.value = "run";
  const [prev, nextButton, closeButton] = panel.querySelectorAll("button");
  nextButton.click();
  assert.deepEqual([find.getState().matchCount, find.getState().activeIndex], [2, 1], "a first step searches the field");
  prev.click();
  assert.equal(find.getState().activeIndex, 0);
  closeButton.click();
  assert.equal(find.getState().isOpen, false);
});

test("named highlights leave the page's nodes alone", () => {
  const { document, registry, find } = findPage("<p>ice ice</p>", { highlights: true });
  find.open();
  find.search("ice");
  assert.deepEqual(marked(document), []);
  assert.equal(registry.get("kezo-find-match").ranges.size, 2);
  const [first, second] = [...registry.get("kezo-find-match").ranges];
  assert.deepEqual([...registry.get("kezo-find-active").ranges], [first]);
  find.next();
  assert.deepEqual([...registry.get("kezo-find-active").ranges], [second]);
  assert.equal(second.toString(), "ice");
  find.close();
  assert.equal(registry.size, 0);
});

test("a text whose lower-case form is longer keeps its matches on the text", () => {
  // "İ" lower-cases to two code units; offsets are mapped back, never past the end.
  const { document, find } = findPage("<p>İİstanbul İ</p>");
  find.open();
  assert.equal(find.search("stanbul").matchCount, 1);
  assert.deepEqual(marked(document), ["stanbul"]);
  assert.equal(find.search("i̇").matchCount, 3);
  assert.deepEqual(marked(document), ["İ", "İ", "İ"]);
  assert.equal(find.search("i").matchCount, 3, "half of a lowered character matches the whole character");
  assert.equal(document.querySelector("p").textContent, "İİstanbul İ");
});

test("without enable_find every member only reports the state", () => {
  for (const config of [{}, { enable_find: "true" }, { enable_find: false }]) {
    const { window, document, find } = findPage("<p>x</p>", { config });
    const state = { enabled: false, isOpen: false, query: "", matchCount: 0, activeIndex: -1, truncated: false };
    for (const member of ["open", "close", "next", "previous", "getState"]) {
      assert.deepEqual(plain(find[member]()), state, member);
    }
    assert.deepEqual(plain(find.search("x")), state);
    assert.equal(find.getFindShortcutAction(new window.KeyboardEvent("keydown", { key: "f", ctrlKey: true })), "");
    assert.equal(key(window, { key: "f", ctrlKey: true }), false, "no listener");
    assert.equal(document.getElementById("kezo-find-panel"), null);
  }
});

test("a second run of the script changes nothing", () => {
  const { window, find } = findPage("<p>x</p>");
  run(window, "find");
  assert.equal(window.kezoFind, find);
  key(window, { key: "f", ctrlKey: true });
  assert.equal(window.document.querySelectorAll("#kezo-find-panel").length, 1);
});
