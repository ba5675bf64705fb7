"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc } = require("./harness");

test("the local alias exists on the app's own pages only", () => {
  for (const [url, expected] of [
    ["vessa://localhost/index.html", true],
    ["vessa://localhost/game.html", true],
    ["https://vessa.localhost/index.html", true],
    ["https://example.com/", false],
    ["http://127.0.0.1:8080/", false],
  ]) {
    const { window } = page({ url });
    run(window, "native_handle", "local_alias");
    assert.equal(window.__VESSA__ === window.__KEZO_NATIVE__, expected, url);
    if (!expected) {
      assert.equal(window.__VESSA__, undefined, url);
    }
  }
});

test("the alias is an ordinary property with the handle's members only", () => {
  const { window } = page();
  run(window, "native_handle", "local_alias");
  const descriptor = Object.getOwnPropertyDescriptor(window, "__VESSA__");
  assert.equal(descriptor.writable, true);
  assert.equal(descriptor.enumerable, true);
  assert.equal(window.__VESSA__.app, undefined);
  assert.deepEqual(Object.keys(window.__VESSA__).sort(), ["core", "shell", "window"]);
  assert.equal(delete window.__VESSA__, true);
});

test("the global shim sets the alias on any page, and neither replaces one", () => {
  const { window } = page({ url: "https://example.com/" });
  run(window, "native_handle", "global_alias_shim");
  assert.equal(window.__VESSA__, window.__KEZO_NATIVE__);

  const other = page().window;
  other.__VESSA__ = { own: true };
  run(other, "native_handle", "local_alias", "global_alias_shim");
  assert.deepEqual(other.__VESSA__, { own: true });
});

test("the game's quit path closes the calling window", async () => {
  const { window } = page({ url: "vessa://localhost/game.html" });
  run(window, "native_handle", "local_alias");
  const calls = fakeIpc(window);
  await window.eval(`
    (async () => {
      await window.__VESSA__.window.getCurrentWindow().close();
      await window.__VESSA__.core.invoke("plugin:window|close");
    })()`);
  assert.deepEqual(
    calls.map((c) => [c.command, c.args]),
    [
      ["plugin:window|close", { label: "kezo" }],
      ["plugin:window|close", undefined],
    ],
  );
});
