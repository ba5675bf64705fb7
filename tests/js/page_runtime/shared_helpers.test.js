"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run } = require("./harness");

function helpers({ url, config } = {}) {
  const { window } = page(url ? { url } : {});
  if (config) {
    window.kezoConfig = config;
  }
  const errors = [];
  window.console.error = (...args) => errors.push(args.map(String).join(" "));
  run(window, "shared_helpers");
  return { window, errors };
}

function setPlatform(window, { userAgentData, platform, userAgent }) {
  const nav = window.navigator;
  if (userAgentData !== undefined) Object.defineProperty(nav, "userAgentData", { value: userAgentData });
  if (platform !== undefined) Object.defineProperty(nav, "platform", { value: platform });
  if (userAgent !== undefined) Object.defineProperty(nav, "userAgent", { value: userAgent });
}

test("normalizePopupUrl turns only a missing or blank address into about:blank", () => {
  const { window } = helpers();
  const address = new window.URL("https://example.org/");
  assert.equal(window.normalizePopupUrl(undefined), "about:blank");
  assert.equal(window.normalizePopupUrl("   "), "about:blank");
  assert.equal(window.normalizePopupUrl(""), "about:blank");
  assert.equal(window.normalizePopupUrl(address), address);
  assert.equal(window.normalizePopupUrl(" /x "), " /x ");
  assert.equal(window.normalizePopupUrl(null), null);
});

test("requestsPopupWindow reads window features", () => {
  const { window } = helpers();
  const cases = [
    [undefined, "width = 500", true],
    [undefined, "width=500,noopener", false],
    [undefined, "noopener=0,width=1", true],
    [undefined, "noreferrer, height=300", false],
    [undefined, "popup=no,width=500", false],
    [undefined, "popup", true],
    [undefined, "popup=1", true],
    [undefined, "width=0", false],
    [undefined, "width=500px", true],
    [undefined, "innerHeight=20", true],
    [undefined, "WIDTH=500=9", true],
    [undefined, "scrollbars=yes", false],
    [undefined, "", false],
    [undefined, "width=500,width=0", false],
    [undefined, "__proto__=1", false],
    ["_top", "width=500", false],
    ["_SELF", "width=500", false],
    ["_parent", "width=500", false],
    ["named", "width=500", true],
    [undefined, undefined, false],
    [undefined, 500, false],
  ];
  for (const [name, specs, want] of cases) {
    assert.equal(window.requestsPopupWindow(name, specs), want, `${name} / ${specs}`);
  }
});

test("opensSignInPopups is false only where the platform names Linux", () => {
  const cases = [
    [{ userAgentData: { platform: "Linux" }, platform: "MacIntel" }, false],
    [{ platform: "Linux x86_64" }, false],
    [{ platform: "MacIntel" }, true],
    [{ platform: "", userAgent: "Mozilla/5.0 (X11; LINUX x86_64)" }, false],
    [{ platform: "", userAgent: "Mozilla/5.0 (Windows NT 10.0)" }, true],
    [{ platform: "", userAgent: "" }, true],
  ];
  for (const [platform, want] of cases) {
    const { window } = helpers();
    setPlatform(window, platform);
    assert.equal(window.opensSignInPopups(), want, JSON.stringify(platform));
  }
});

test("getRootDomain gives the registrable name", () => {
  const { window } = helpers();
  const cases = [
    ["a.b.example.co.uk", "example.co.uk"],
    ["co.uk", "co.uk"],
    ["shop.example.com.au", "example.com.au"],
    ["WWW.Example.COM", "example.com"],
    ["example.com.", "example.com"],
    ["alice.github.io", "alice.github.io"],
    ["docs.alice.github.io", "alice.github.io"],
    ["localhost", "localhost"],
    ["LocalHost", "localhost"],
    ["", ""],
    [undefined, ""],
    // Addresses are sites of their own, not one site per last two numbers.
    ["10.0.0.1", "10.0.0.1"],
    ["192.168.0.1", "192.168.0.1"],
  ];
  for (const [host, want] of cases) {
    assert.equal(window.getRootDomain(host), want, String(host));
  }
  assert.equal(window.MULTI_PART_PUBLIC_SUFFIXES.length, 20);
});

test("the internal matcher compares sites, or lets a pattern alone decide", () => {
  const { window, errors } = helpers();
  const bySite = window.createInternalUrlMatcher(undefined);
  const cases = [
    ["https://app.example.com/a", "https://example.com/", true],
    ["https://app.example.com/a", "https://www.example.com/", true],
    ["http://example.com:8080/", "https://example.com/", true],
    ["https://example.org/", "https://example.com/", false],
    ["https://a.example.co.uk/", "https://b.example.co.uk/", true],
    ["https://a.co.uk/", "https://b.co.uk/", false],
    ["https://alice.github.io/", "https://bob.github.io/", false],
    ["http://10.0.0.1/", "http://192.168.0.1/", false],
    ["https://example.com/", "index.html", false],
    ["index.html", "https://example.com/", false],
  ];
  for (const [url, base, want] of cases) {
    assert.equal(bySite(url, base), want, `${url} on ${base}`);
  }

  const byPattern = window.createInternalUrlMatcher("partner\\.org|[?#]stay");
  assert.equal(byPattern("https://partner.org/x", "https://example.com/"), true);
  assert.equal(byPattern("https://example.com/", "https://example.com/"), false, "the base plays no part");
  assert.equal(byPattern("https://x.net/?stay", "https://example.com/"), true, "the query counts");
  assert.equal(byPattern("https://x.net/#stay", "https://example.com/"), true, "the fragment counts");
  assert.equal(byPattern("https://PARTNER.org/", "https://example.com/"), false, "case-sensitive");
  assert.deepEqual(errors, []);

  const broken = window.createInternalUrlMatcher("([");
  assert.equal(errors.length, 1);
  assert.match(errors[0], /^\[Kezo\] Invalid internal_url_regex pattern: SyntaxError/);
  assert.equal(broken("https://app.example.com/", "https://example.com/"), true, "the site rule applies instead");
});

function protocolClick(window, html, { cancelFirst = false } = {}) {
  window.document.body.innerHTML = html;
  const opened = [];
  window.addEventListener("click", (event) => window.handleProtocolLinkClick(event, (url) => opened.push(url)));
  if (cancelFirst) {
    window.document.addEventListener("click", (event) => event.preventDefault());
  }
  const target = window.document.querySelector("[data-click]") || window.document.querySelector("a");
  const notCancelled = target.dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true }));
  return { opened, cancelled: !notCancelled };
}

test("mail and phone links are handed to the opener unless something keeps them", () => {
  const site = { url: "https://example.com/" };
  const cases = [
    ["<a href='mailto:team@example.org'>m</a>", site, {}, ["mailto:team@example.org"]],
    ["<a href='TEL:+4912345'><span data-click>t</span></a>", site, {}, ["tel:+4912345"]],
    ["<a href='tel:1' target='_blank'>t</a>", site, {}, ["tel:1"]],
    ["<a href='tel:1' target='_new'>t</a>", site, {}, ["tel:1"]],
    ["<a href='tel:1' target='_self'>t</a>", site, {}, ["tel:1"]],
    ["<a href='mailto:a@b.c'>m</a>", site, { cancelFirst: true }, []],
    ["<a href='mailto:a@b.c' download>m</a>", site, {}, []],
    ["<a href='mailto:a@b.c' target='named'>m</a>", site, {}, []],
    ["<a href='https://example.org/'>w</a>", site, {}, []],
    ["<span data-click>text</span>", site, {}, []],
    ["<a href='mailto:a@b.c'>m</a>", { ...site, force_internal_navigation: true }, {}, []],
    ["<a href='mailto:a@b.c'>m</a>", { ...site, internal_url_regex: "^mailto:" }, {}, []],
  ];
  for (const [html, config, options, want] of cases) {
    const { window } = helpers({ url: "https://example.com/page", config });
    const { opened, cancelled } = protocolClick(window, html, options);
    assert.deepEqual(opened, want, html + " " + JSON.stringify(config));
    assert.equal(cancelled, want.length > 0 || !!options.cancelFirst, html);
  }
});

test("a broken pattern is reported at every handled click, and the site rule decides", () => {
  const { window, errors } = helpers({ url: "https://example.com/", config: { internal_url_regex: "([" } });
  assert.deepEqual(protocolClick(window, "<a href='mailto:a@b.c'>m</a>").opened, ["mailto:a@b.c"]);
  assert.equal(errors.length, 1);
});

test("a second run changes nothing", () => {
  const { window } = helpers();
  const before = window.createInternalUrlMatcher;
  window.createInternalUrlMatcher = "page's own";
  run(window, "shared_helpers");
  assert.equal(window.createInternalUrlMatcher, "page's own");
  window.createInternalUrlMatcher = before;
});
