"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, source, contentLoaded } = require("./harness");

// The program ships an empty site table; matching is tested on one given here,
// put into the script's text before it runs.
const TABLE = [
  { hosts: ["example.com"], content: ".promo{display:none}" },
  { hosts: ["mail.example.org", "example.net"], content: ".ad{display:none}", immersive: ".top{padding-top:28px}" },
  { hosts: ["example.net"], immersive: ".side{padding-left:80px}" },
];

function withTable(table) {
  const text = source("content_style");
  const marker = "var siteStyles = [];";
  assert.ok(text.includes(marker), "the script declares its table");
  return text.replace(marker, `var siteStyles = ${JSON.stringify(table)};`);
}

// Stand-in for the shared platform test the page event script provides.
const IMMERSIVE = "window.hasImmersiveHeader = (c) => (c || window.kezoConfig || {}).hide_window_decorations === true;";

async function styled(url, config = {}, { table = TABLE, userAgent } = {}) {
  const { window } = page({ url });
  if (userAgent) {
    Object.defineProperty(window.navigator, "userAgent", { value: userAgent });
  }
  window.kezoConfig = config;
  window.eval(IMMERSIVE);
  run(window, "style_injector");
  window.eval(withTable(table));
  await contentLoaded(window);
  const text = (id) => {
    const element = window.document.getElementById(id);
    return element ? element.textContent : null;
  };
  return { content: text("kezo-content-style"), top: text("kezo-top-padding-style"), window };
}

const GLOBAL = "html::-webkit-scrollbar{display:none!important;}";

test("every page hides the root scroll bar; listed hosts and their subdomains get their rules", async () => {
  const cases = [
    ["https://example.com/", [GLOBAL, ".promo{display:none}"]],
    ["https://www.example.com/x", [GLOBAL, ".promo{display:none}"]],
    ["https://notexample.com/", [GLOBAL]],
    ["https://example.com.evil.test/", [GLOBAL]],
    ["https://a.mail.example.org/", [GLOBAL, ".ad{display:none}"]],
    ["https://example.org/", [GLOBAL]],
    ["https://example.net/", [GLOBAL, ".ad{display:none}"]],
    ["vessa://localhost/index.html", [GLOBAL]],
  ];
  for (const [url, rules] of cases) {
    const { content, top } = await styled(url, { site_styles: true });
    assert.equal(content, rules.join("\n"), url);
    assert.equal(top, null, url);
  }
  const off = await styled("https://example.com/", { site_styles: false });
  assert.equal(off.content, GLOBAL);
});

test("the drag strip is styled only without window decorations, and never with a site's immersive rules here", async () => {
  const plain = await styled("https://example.net/", { hide_window_decorations: false });
  assert.equal(plain.top, null);
  const bare = await styled("https://example.net/", { hide_window_decorations: true });
  assert.match(bare.top, /^#kezo-top-dom\{position:fixed;background:transparent;top:0;width:100%;height:20px;cursor:grab;-webkit-app-region:drag;/);
  assert.match(bare.top, /user-select:none;-webkit-user-select:none;z-index:99999;/);
  assert.match(bare.top, /#kezo-top-dom:active\{cursor:-webkit-grabbing;cursor:grabbing;\}/);
  assert.doesNotMatch(bare.top, /padding/);

  const mac = await styled("https://example.net/", { hide_window_decorations: true }, { userAgent: "Mozilla/5.0 (Macintosh)" });
  assert.ok(mac.top.startsWith(".top{padding-top:28px}\n.side{padding-left:80px}\n#kezo-top-dom{"), mac.top);
});

test("the shipped table is empty", async () => {
  const { window } = page({ url: "https://www.example.com/" });
  window.eval(IMMERSIVE);
  run(window, "style_injector", "content_style");
  await contentLoaded(window);
  assert.equal(window.document.getElementById("kezo-content-style").textContent, GLOBAL);
});

test("without the injector plain style elements carry the ids, once", async () => {
  const { window } = page({ url: "https://example.com/" });
  window.kezoConfig = { hide_window_decorations: true };
  window.eval(IMMERSIVE);
  window.eval(withTable(TABLE));
  run(window, "content_style");
  await contentLoaded(window);
  const ids = [...window.document.head.querySelectorAll("style")].map((s) => s.id);
  assert.deepEqual(ids, ["kezo-content-style", "kezo-top-padding-style"]);
});
