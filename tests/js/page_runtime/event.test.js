"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc, contentLoaded, settle } = require("./harness");


function topPage(config = { url: "https://app.example.com/" }) {
  const dom = page({
    url: "https://app.example.com/index.html",
    html: "<!doctype html><html><body><iframe id=a></iframe><iframe id=b></iframe></body></html>",
  });
  const window = dom.window;
  window.kezoConfig = config;
  run(window, "shared_helpers", "signin_detect", "native_handle", "event");
  const calls = fakeIpc(window);
  const errors = [];
  const warnings = [];
  window.console.error = (...args) => errors.push(args.map(String).join(" "));
  window.console.warn = (...args) => warnings.push(args.map(String).join(" "));
  return { window, calls, errors, warnings };
}

function handOver(window, source, url, type = "kezo:frame-external-link") {
  window.dispatchEvent(new window.MessageEvent("message", { data: { type, url }, source }));
}

function opened(calls) {
  return calls.filter((c) => c.command === "plugin:shell|open").map((c) => c.args.path);
}

test("links handed over before the page is ready are delivered afterwards", async () => {
  const { window, calls } = topPage();
  const frame = window.document.getElementById("a").contentWindow;
  assert.equal(window.document.readyState, "loading");
  handOver(window, frame, "https://other.example.org/early");
  assert.deepEqual(opened(calls), [], "queued until the page's link handling exists");

  await contentLoaded(window);
  await settle();
  assert.deepEqual(opened(calls), ["https://other.example.org/early"]);

  handOver(window, frame, "https://other.example.org/later");
  await settle();
  assert.deepEqual(opened(calls), ["https://other.example.org/early", "https://other.example.org/later"]);
});

test("only descendant frames may hand over links, checked again at delivery", async () => {
  const { window, calls } = topPage();
  const a = window.document.getElementById("a");
  const b = window.document.getElementById("b");
  const nested = a.contentWindow.document.createElement("iframe");
  a.contentWindow.document.body.appendChild(nested);

  handOver(window, window, "https://other.example.org/from-top");
  handOver(window, page().window, "https://other.example.org/from-elsewhere");
  handOver(window, nested.contentWindow, "https://other.example.org/nested");
  handOver(window, b.contentWindow, "https://other.example.org/removed");
  b.remove();
  handOver(window, null, "https://other.example.org/no-source");
  handOver(window, a.contentWindow, "https://other.example.org/typed", "other-type");

  await contentLoaded(window);
  await settle();
  assert.deepEqual(opened(calls), ["https://other.example.org/nested"]);
});

test("only external web, mail and phone addresses are opened", async () => {
  const { window, calls, errors, warnings } = topPage();
  await contentLoaded(window);
  const frame = window.document.getElementById("a").contentWindow;
  for (const url of [
    "javascript:alert(1)",
    "file:///etc/passwd",
    "https://app.example.com/inside",
    "https://other.example.org/login",
    "mailto:team@example.org",
    "tel:+4912345",
    "https://other.example.org/ok",
  ]) {
    handOver(window, frame, url);
  }
  handOver(window, frame, "not an address");
  await settle();
  assert.deepEqual(opened(calls), ["mailto:team@example.org", "tel:+4912345", "https://other.example.org/ok"]);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /^\[Kezo\] Failed to route frame link:/);
  assert.deepEqual(warnings, []);
  assert.equal(window.location.href, "https://app.example.com/index.html", "the top page never moves");
});

test("leaving the page drops queued links", async () => {
  const { window, calls } = topPage();
  handOver(window, window.document.getElementById("a").contentWindow, "https://other.example.org/x");
  window.dispatchEvent(new window.Event("pagehide"));
  await contentLoaded(window);
  await settle();
  assert.deepEqual(opened(calls), []);
});

test("a second run of the script adds no second receiver", async () => {
  const { window, calls } = topPage();
  run(window, "event");
  await contentLoaded(window);
  handOver(window, window.document.getElementById("a").contentWindow, "https://other.example.org/once");
  await settle();
  assert.deepEqual(opened(calls), ["https://other.example.org/once"]);
});

test("frame links are judged against the page's own address, not the configured relative start page", async () => {
  const { window, calls } = topPage({ url: "index.html" });
  await contentLoaded(window);
  const frame = window.document.getElementById("a").contentWindow;
  handOver(window, frame, "https://app.example.com/inside");
  handOver(window, frame, "https://www.example.com/same-site");
  handOver(window, frame, "https://other.example.org/outside");
  await settle();
  assert.deepEqual(opened(calls), ["https://other.example.org/outside"]);
});

test("platform and language tests", () => {
  const cases = [
    // [userAgentData, platform, userAgent, language, config] => [platform, nonMac, immersive]
    [{ platform: "Linux" }, "MacIntel", "x", {}, ["Linux", true, false]],
    [undefined, "Linux x86_64", "x", { hide_window_decorations: true }, ["Linux x86_64", true, true]],
    [undefined, "Linux x86_64", "x", { hide_title_bar: true }, ["Linux x86_64", true, false]],
    [undefined, "Win32", "x", {}, ["Win32", true, false]],
    [undefined, "MacIntel", "x", { hide_title_bar: true }, ["MacIntel", false, true]],
    [undefined, "MacIntel", "x", { hide_window_decorations: true }, ["MacIntel", false, false]],
    [undefined, "", "Mozilla/5.0 (X11; Linux x86_64)", {}, ["Mozilla/5.0 (X11; Linux x86_64)", true, false]],
  ];
  for (const [userAgentData, platform, userAgent, config, want] of cases) {
    const { window } = page();
    const nav = window.navigator;
    if (userAgentData) Object.defineProperty(nav, "userAgentData", { value: userAgentData });
    Object.defineProperty(nav, "platform", { value: platform });
    Object.defineProperty(nav, "userAgent", { value: userAgent });
    window.kezoConfig = config;
    run(window, "event");
    const got = [window.getDesktopPlatform(), window.isNonMacDesktop(), window.hasImmersiveHeader()];
    assert.deepEqual(got, want, JSON.stringify([platform, config]));
    assert.equal(window.hasImmersiveHeader({ hide_window_decorations: true, hide_title_bar: true }), true);
  }

  const { window } = page();
  run(window, "event");
  const languages = [
    ["zh", true],
    ["zh-Hant", true],
    ["en-HK", true],
    ["pt-BR", false],
    ["en-US", false],
    ["ZH-CN", true],
    ["ZH-cn", false],
    ["Zh", false],
    ["en-tw", false],
    ["", false],
  ];
  for (const [language, want] of languages) {
    assert.equal(window.isChineseLanguage(language), want, language);
  }
  Object.defineProperty(window.navigator, "language", { value: "zh-CN", configurable: true });
  assert.equal(window.getUserLanguage(), "zh-CN");
  assert.equal(window.isChineseLanguage(), true, "the page's language by default");
  Object.defineProperty(window.navigator, "language", { value: "", configurable: true });
  window.navigator.userLanguage = "en-GB";
  assert.equal(window.getUserLanguage(), "en-GB");
});
