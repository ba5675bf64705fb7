"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc, installClock, contentLoaded, settle } = require("./harness");

async function themedPage(html, { media } = {}) {
  const { window } = page({ html });
  const clock = installClock(window);
  if (media) {
    window.matchMedia = () => media;
  }
  run(window, "native_handle", "theme_sync");
  const calls = fakeIpc(window);
  await contentLoaded(window);
  const modes = () => calls.filter((c) => c.command === "update_theme_mode").map((c) => c.args.mode);
  return { window, clock, modes };
}

test("the page's marks decide the theme, dark first", async () => {
  const cases = [
    ['<html class="light"><body class="dark"></body></html>', ["dark"]],
    ['<html><body class="light"></body></html>', ["light"]],
    ['<html data-theme="dark"><body></body></html>', ["dark"]],
    ['<html><body data-theme="light"></body></html>', ["light"]],
    ['<html style="color-scheme: dark"><body></body></html>', ["dark"]],
    ['<html style="color-scheme: light dark"><body></body></html>', []],
    ['<html><body class="darkish"></body></html>', []],
    ["<html><body></body></html>", []],
  ];
  for (const [html, expected] of cases) {
    const { clock, modes } = await themedPage(html);
    clock.advance(499);
    assert.deepEqual(modes(), [], `${html}: nothing before 500 ms`);
    clock.advance(1);
    assert.deepEqual(modes(), expected, html);
  }
});

test("bursts of changes send once, 200 ms after the last one, even when unchanged", async () => {
  const { window, clock, modes } = await themedPage('<html><body class="light"></body></html>');
  clock.advance(500);
  assert.deepEqual(modes(), ["light"]);
  for (let i = 0; i < 10; i++) {
    window.document.body.classList.toggle("extra");
    await settle();
    clock.advance(10);
  }
  // The last toggle came at 590 ms.
  clock.advance(189);
  assert.deepEqual(modes(), ["light"]);
  clock.advance(1);
  assert.deepEqual(modes(), ["light", "light"]);

  window.document.documentElement.setAttribute("data-theme", "dark");
  await settle();
  clock.advance(200);
  assert.deepEqual(modes(), ["light", "light", "dark"]);

  window.document.body.setAttribute("title", "not watched");
  await settle();
  clock.advance(1000);
  assert.equal(modes().length, 3);
});

test("a colour-scheme change sends at once, but never for a page without marks", async () => {
  const media = new (page().window.EventTarget)();
  const marked = await themedPage('<html><body class="dark"></body></html>', { media });
  media.dispatchEvent(new marked.window.Event("change"));
  assert.deepEqual(marked.modes(), ["dark"]);

  const bare = new (page().window.EventTarget)();
  const unmarked = await themedPage("<html><body></body></html>", { media: bare });
  bare.dispatchEvent(new unmarked.window.Event("change"));
  unmarked.clock.advance(5000);
  assert.deepEqual(unmarked.modes(), []);
});
