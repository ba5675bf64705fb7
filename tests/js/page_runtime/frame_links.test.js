"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run } = require("./harness");


function framed(config = { url: "https://app.example.com/" }) {
  const dom = page({
    url: "https://app.example.com/index.html",
    html: "<!doctype html><html><body><iframe></iframe></body></html>",
  });
  const top = dom.window;
  const posted = [];
  top.postMessage = (message, origin) => posted.push({ message: structuredClone(message), origin });
  const frame = top.document.querySelector("iframe").contentWindow;
  frame.kezoConfig = config;
  const opened = [];
  frame.open = (...args) => {
    opened.push(args);
    return "saved-open-result";
  };
  run(frame, "shared_helpers", "signin_detect", "frame_links");
  return { top, frame, posted, opened };
}

function click(frame, html) {
  frame.document.body.innerHTML = html;
  const later = [];
  frame.document.addEventListener("click", () => later.push("document listener"));
  const target = frame.document.querySelector("[data-click]") || frame.document.querySelector("a");
  const notCancelled = target.dispatchEvent(
    new frame.MouseEvent("click", { bubbles: true, cancelable: true }),
  );
  return { cancelled: !notCancelled, laterRan: later.length > 0 };
}

test("the top frame is left alone", () => {
  const { window } = page();
  const original = window.open;
  run(window, "shared_helpers", "signin_detect", "frame_links");
  assert.equal(window.open, original);
});

test("external link clicks in a subframe go to the top page", () => {
  const cases = [
    ['<a href="https://other.example.org/x">x</a>', "https://other.example.org/x"],
    ['<a href="https://other.example.org/x" target="_blank"><span data-click>x</span></a>', "https://other.example.org/x"],
    ['<a href="https://other.example.org/x" target="_new">x</a>', "https://other.example.org/x"],
    ['<a href="https://other.example.org/x" target="_top">x</a>', null],
    ['<a href="https://other.example.org/x" target="side">x</a>', null],
    ['<a href="https://other.example.org/x" download>x</a>', null],
    ['<a href="javascript:void 0">x</a>', null],
    ['<a href="#part">x</a>', null],
    ['<a href="/inside">x</a>', null],
    ['<a href="https://other.example.org/login">x</a>', null],
  ];
  for (const [html, expected] of cases) {
    const { frame, posted } = framed();
    const outcome = click(frame, html);
    if (expected === null) {
      assert.equal(posted.length, 0, html);
      assert.equal(outcome.cancelled, false, html);
      continue;
    }
    assert.equal(outcome.cancelled, true, html);
    assert.equal(outcome.laterRan, false, `${html}: propagation stops at once`);
    assert.deepEqual(posted, [
      { message: { type: "kezo:frame-external-link", url: expected }, origin: "*" },
    ]);
  }
});

test("mailto links are handed over by the protocol-link handler", () => {
  const { frame, posted } = framed();
  const outcome = click(frame, '<a href="mailto:team@example.org">mail</a>');
  assert.equal(outcome.cancelled, true);
  assert.deepEqual(posted.map((p) => p.message.url), ["mailto:team@example.org"]);
});

test("forced internal navigation keeps every link in the frame", () => {
  const { frame, posted } = framed({ url: "https://app.example.com/", force_internal_navigation: true });
  assert.equal(click(frame, '<a href="https://other.example.org/">x</a>').cancelled, false);
  assert.equal(posted.length, 0);
});

test("window.open in a subframe", () => {
  const { frame, posted, opened } = framed();
  assert.equal(frame.open("https://other.example.org/page"), null);
  assert.deepEqual(posted.map((p) => p.message.url), ["https://other.example.org/page"]);
  assert.equal(opened.length, 0);

  assert.equal(frame.open("https://other.example.org/page", "side"), "saved-open-result");
  assert.equal(frame.open("https://other.example.org/page", "_BLANK"), null);
  assert.equal(frame.open(undefined), "saved-open-result");
  assert.equal(frame.open("   "), "saved-open-result");
  assert.equal(frame.open("/inside"), "saved-open-result");
  assert.deepEqual(opened, [
    ["https://other.example.org/page", "side", undefined],
    ["about:blank", undefined, undefined],
    ["about:blank", undefined, undefined],
    ["/inside", undefined, undefined],
  ]);
  assert.equal(posted.length, 2);
});
