"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { runtimePage, installClock, settle, afterNavigationTask } = require("./harness");

const SITE = "https://app.example.com";
const UA = new (require("jsdom").JSDOM)().window.navigator.userAgent;

// Clicks the page's link (or its [data-click] child) the way a user's click
// reaches it, with an optional page handler on the link, and reports what
// came of it once the click's task and the restore after it have run.
async function clickLink(html, { config = {}, pageHandler, answer } = {}) {
  const { dom, window, calls, windowOpens, consoleLines, ready } = runtimePage({ config, answer });
  const clock = installClock(window);
  await ready;
  window.document.body.innerHTML = html;
  const anchor = window.document.querySelector("a");
  const target = window.document.querySelector("[data-click]") || anchor;
  let pageSaw = false;
  anchor.addEventListener("click", (event) => {
    pageSaw = true;
    if (pageHandler) {
      pageHandler(event, anchor);
    }
  });
  // Where the shell plug-in's body listener looks.
  let targetAtBody = null;
  window.document.body.addEventListener("click", () => {
    targetAtBody = anchor.getAttribute("target");
  });
  const notCancelled = target.dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true }));
  clock.advance(0);
  await settle();
  await afterNavigationTask();
  return {
    opened: calls.filter((c) => c.command === "plugin:shell|open").map((c) => c.args.path),
    downloads: calls.filter((c) => c.command === "download_file").map((c) => c.args.params),
    windowOpens: windowOpens.map((args) => args.slice(0, 2)),
    cancelled: !notCancelled,
    pageSaw,
    targetAtBody,
    targetAfter: anchor.getAttribute("target"),
    navigations: dom.navigations.length,
    consoleLines,
  };
}

const NONE = { opened: [], windowOpens: [], downloads: [] };

test("the click router sends each kind of link where it belongs", async () => {
  const cases = [
    // [name, html, options, expected]
    ["external plain link", `<a href="https://other.org/x">x</a>`, {},
      { opened: ["https://other.org/x"], cancelled: true, pageSaw: false, navigations: 0 }],
    ["internal plain link", `<a href="/inside"><span data-click>x</span></a>`, {},
      { cancelled: false, pageSaw: true, navigations: 1 }],
    ["same site under another subdomain", `<a href="https://www.example.com/">x</a>`, {},
      { cancelled: false, pageSaw: true, navigations: 1 }],
    ["external new-tab link", `<a target="_blank" href="https://other.org/x">x</a>`, {},
      { opened: ["https://other.org/x"], cancelled: true, pageSaw: false, targetAtBody: null, navigations: 0 }],
    ["internal new-tab link is followed in place", `<a target="_blank" href="/inside">x</a>`, {},
      { cancelled: false, pageSaw: true, targetAtBody: "_self", targetAfter: "_self", navigations: 1 }],
    ["internal new-tab link the page routes itself", `<a target="_blank" href="/inside">x</a>`,
      { pageHandler: (event) => event.preventDefault() },
      { cancelled: true, pageSaw: true, targetAtBody: "_self", targetAfter: "_self", navigations: 0 }],
    ["internal new-tab link with new_window", `<a target="_blank" href="/inside">x</a>`, { config: { new_window: true } },
      { windowOpens: [[`${SITE}/inside`, "_blank"]], cancelled: true, pageSaw: true, targetAtBody: "_self", targetAfter: "_blank", navigations: 0 }],
    ["new_window link the page routes itself", `<a target="_blank" href="/inside">x</a>`,
      { config: { new_window: true }, pageHandler: (event) => event.preventDefault() },
      { cancelled: true, pageSaw: true, targetAfter: "_blank", navigations: 0 }],
    ["external _new link: page listeners still see it", `<a target="_new" href="https://other.org/x">x</a>`, {},
      { opened: ["https://other.org/x"], cancelled: true, pageSaw: true, targetAtBody: "_new", navigations: 0 }],
    ["internal _new link", `<a target="_new" href="/inside">x</a>`, {},
      { cancelled: false, pageSaw: true, targetAtBody: "_self", navigations: 1 }],
    ["sign-in link to another host", `<a href="https://other.org/login?next=1">x</a>`, {},
      { cancelled: true, pageSaw: false, navigations: 1 }],
    ["sign-in new-tab link with new_window", `<a target="_blank" href="https://other.org/oauth/authorize">x</a>`,
      { config: { new_window: true } }, { cancelled: true, pageSaw: false, navigations: 1 }],
    ["forced: external plain link", `<a href="https://other.org/x">x</a>`, { config: { force_internal_navigation: true } },
      { cancelled: false, pageSaw: true, navigations: 1 }],
    ["forced: external new-tab link", `<a target="_blank" href="https://other.org/x">x</a>`,
      { config: { force_internal_navigation: true } }, { cancelled: true, pageSaw: false, navigations: 1 }],
    ["forced: external _new link", `<a target="_new" href="https://other.org/x">x</a>`,
      { config: { force_internal_navigation: true } }, { cancelled: true, pageSaw: false, navigations: 1 }],
    ["internal_url_regex keeps a host inside", `<a href="https://partner.org/x">x</a>`,
      { config: { internal_url_regex: "partner\\.org" } }, { cancelled: false, pageSaw: true, navigations: 1 }],
    ["address-less new-tab link given an external address", `<a target="_blank">x</a>`,
      { pageHandler: (event, a) => (a.href = "https://other.org/late") },
      { opened: ["https://other.org/late"], cancelled: true, pageSaw: true, targetAtBody: "_self", targetAfter: "_blank", navigations: 0 }],
    ["address-less new-tab link the page routes itself", `<a target="_blank">x</a>`,
      { pageHandler: (event, a) => { a.href = "https://other.org/late"; event.preventDefault(); } },
      { cancelled: true, pageSaw: true, targetAfter: "_blank", navigations: 0 }],
    ["address-less new-tab link given an internal address", `<a target="_blank">x</a>`,
      { pageHandler: (event, a) => (a.href = "/late") },
      { cancelled: false, pageSaw: true, targetAtBody: "_self", targetAfter: "_blank", navigations: 1 }],
    ["address-less new-tab link given an internal address, new_window", `<a target="_blank">x</a>`,
      { config: { new_window: true }, pageHandler: (event, a) => (a.href = "/late") },
      { windowOpens: [[`${SITE}/late`, "_blank"]], cancelled: true, pageSaw: true, targetAfter: "_blank", navigations: 0 }],
    ["address-less new-tab link given a sign-in address", `<a target="_blank">x</a>`,
      { pageHandler: (event, a) => (a.href = "https://other.org/signin") },
      { cancelled: true, pageSaw: true, navigations: 1 }],
    ["address-less new-tab link left without one", `<a target="_blank">x</a>`, {},
      { cancelled: false, pageSaw: true, targetAfter: "_blank", navigations: 0 }],
    ["download by extension", `<a href="https://files.example.org/q3/report%20final.pdf">x</a>`, {},
      { downloads: [{ url: "https://files.example.org/q3/report%20final.pdf", filename: "report final.pdf",
        language: "en-US", user_agent: UA, page_url: `${SITE}/index.html` }], cancelled: true, pageSaw: false }],
    ["download attribute names the file", `<a download="mine.txt" href="/data/list.json">x</a>`, {},
      { downloads: [{ url: `${SITE}/data/list.json`, filename: "mine.txt",
        language: "en-US", user_agent: UA, page_url: `${SITE}/index.html` }], cancelled: true, pageSaw: false }],
    ["blob download is the engine's", `<a download="photo.png" href="blob:${SITE}/1234">x</a>`, {},
      { cancelled: false, pageSaw: true, navigations: 1 }],
    ["new-tab download link is a new-tab link", `<a download target="_blank" href="/a.pdf">x</a>`, {},
      { cancelled: false, pageSaw: true, targetAtBody: "_self", navigations: 1 }],
    ["external image is followed in the window", `<a href="https://cdn.other.org/cat.png?download=1">x</a>`, {},
      { cancelled: false, pageSaw: true, navigations: 1 }],
    ["a .json file is a page", `<a href="https://other.org/data.json">x</a>`, {},
      { opened: ["https://other.org/data.json"], cancelled: true, pageSaw: false }],
    ["a dot in a folder name is no extension", `<a href="https://other.org/v1.2/notes">x</a>`, {},
      { opened: ["https://other.org/v1.2/notes"], cancelled: true, pageSaw: false }],
    ["javascript link is the page's", `<a href=" JavaScript:void 0">x</a>`, {},
      { cancelled: false, pageSaw: true }],
    ["fragment link is the page's", `<a href="#part">x</a>`, {}, { cancelled: false, pageSaw: true }],
    ["mail link opens outside, page listeners see it", `<a href="mailto:team@example.org">x</a>`, {},
      { opened: ["mailto:team@example.org"], cancelled: true, pageSaw: true }],
    ["named-frame target is left alone", `<a target="_top" href="https://other.org/x">x</a>`, {},
      { cancelled: false, pageSaw: true, navigations: 1 }],
  ];
  for (const [name, html, options, expected] of cases) {
    const got = await clickLink(html, {
      ...options,
      config: options.config,
    });
    const want = { ...NONE, targetAtBody: got.targetAtBody, targetAfter: got.targetAfter, navigations: got.navigations, ...expected };
    const { consoleLines, ...outcome } = got;
    assert.deepEqual(outcome, want, name);
  }
});

test("blob and data addresses are never handed to the system", async () => {
  const got = await clickLink(`<a href="blob:${SITE}/1234">x</a>`);
  assert.deepEqual(got.opened, []);
  assert.equal(got.cancelled, true);
  assert.deepEqual(got.consoleLines.warn, [`[Kezo] Cannot open special URL with shell: blob:${SITE}/1234`]);
});

test("a refused shell open is only logged, and the click stays cancelled", async () => {
  const got = await clickLink(`<a href="https://other.org/x">x</a>`, {
    answer: (command) => (command === "plugin:shell|open" ? Promise.reject("nope") : null),
  });
  assert.equal(got.cancelled, true);
  assert.equal(got.navigations, 0);
  assert.deepEqual(got.consoleLines.error, ["[Kezo] Failed to open URL with shell: https://other.org/x nope"]);
});

test("a sign-in click is logged without its query", async () => {
  const got = await clickLink(`<a href="https://other.org/login?token=secret#x">x</a>`);
  assert.ok(got.consoleLines.log.includes("[Kezo] Handling OAuth navigation in-app: https://other.org/login"));
  assert.ok(!got.consoleLines.log.join("\n").includes("secret"));
});

async function opener({ config = {}, url, platform } = {}) {
  const fixture = runtimePage({
    config,
    url,
    before: platform ? (window) => Object.defineProperty(window.navigator, "platform", { value: platform }) : undefined,
  });
  if (platform) {
    Object.defineProperty(fixture.window.navigator, "userAgent", { value: platform });
  }
  await fixture.ready;
  return fixture;
}

test("the replacement window.open", async () => {
  const cases = [
    // [name, args, options, expected result, engine opens, shell opens, navigations]
    ["no address gives a real window", [], {}, "popup", [["about:blank", undefined, undefined]], [], 0],
    ["blank address", ["   "], {}, "popup", [["about:blank", undefined, undefined]], [], 0],
    ["about:blank with a fragment", ["ABOUT:BLANK#x", "n"], {}, "popup", [["ABOUT:BLANK#x", "n", undefined]], [], 0],
    ["javascript address", ["javascript:void 0"], {}, "popup", [["javascript:void 0", undefined, undefined]], [], 0],
    ["internal address navigates this window", ["/inside"], {}, "window", [], [], 1],
    ["external address opens outside", ["https://other.org/x"], {}, null, [], ["https://other.org/x"], 0],
    ["internal address with new_window", ["next.html", "_blank"], { config: { new_window: true } }, "popup",
      [[`${SITE}/next.html`, "_blank", undefined]], [], 0],
    ["external address, forced inside", ["https://other.org/x", "w", "width=5"], { config: { force_internal_navigation: true } },
      "popup", [["https://other.org/x", "w", "width=5"]], [], 0],
    ["sign-in address is followed here", ["https://other.org/login", "_blank", "width=500"], {}, "window", [], [], 1],
    ["the Apple window name gets its popup", ["https://other.org/x", "AppleAuthentication"], {}, "popup",
      [["https://other.org/x", "AppleAuthentication", undefined]], [], 0],
    ["the Apple sign-in host gets its popup", ["https://appleid.apple.com/auth"], {}, "popup",
      [["https://appleid.apple.com/auth", undefined, undefined]], [], 0],
    ["unresolvable address goes to the engine", ["http://[bad", "x"], {}, "popup", [["http://[bad", "x", undefined]], [], 0],
    // Sized sign-in popups only where the platform is not Linux.
    ["sized internal popup on a Mac", ["/p", "pop", "width=500"], { platform: "MacIntel" }, "popup",
      [[`${SITE}/p`, "pop", "width=500"]], [], 0],
    ["sized internal popup here", ["/p", "pop", "width=500"], {}, "window", [], [], 1],
  ];
  for (const [name, args, options, want, engine, shell, navigations] of cases) {
    const { dom, window, calls, windowOpens, popup } = await opener(options);
    const result = window.open(...args);
    await settle();
    await afterNavigationTask();
    const label = result === popup ? "popup" : result === window ? "window" : result;
    assert.equal(label, want, name);
    assert.deepEqual(windowOpens, engine, name);
    assert.deepEqual(calls.filter((c) => c.command === "plugin:shell|open").map((c) => c.args.path), shell, name);
    assert.equal(dom.navigations.length, navigations, name);
  }
});

test("window.open of a bare fragment changes this page's fragment", async () => {
  const { window, windowOpens } = await opener({ url: `${SITE}/dir/page?q=1#old` });
  assert.equal(window.open("#new"), window);
  assert.equal(window.location.href, `${SITE}/dir/page?q=1#new`);
  assert.deepEqual(windowOpens, []);
});

test("window.open resolves against the page without its query", async () => {
  const { window, windowOpens } = await opener({ url: `${SITE}/dir/page?q=1#h`, config: { new_window: true } });
  window.open("next?x=2");
  assert.deepEqual(windowOpens, [[`${SITE}/dir/next?x=2`, undefined, undefined]]);
});
