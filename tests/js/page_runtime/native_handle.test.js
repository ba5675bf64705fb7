"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc } = require("./harness");

test("the handle is a fixed, frozen property", () => {
  const { window } = page();
  run(window, "native_handle");
  const handle = window.__KEZO_NATIVE__;
  const descriptor = Object.getOwnPropertyDescriptor(window, "__KEZO_NATIVE__");
  assert.equal(descriptor.writable, false);
  assert.equal(descriptor.enumerable, false);
  assert.equal(descriptor.configurable, false);
  window.eval("window.__KEZO_NATIVE__ = {}; delete window.__KEZO_NATIVE__;");
  assert.equal(window.__KEZO_NATIVE__, handle);
  for (const part of [handle, handle.core, handle.window, handle.shell, handle.window.getCurrentWindow()]) {
    assert.ok(Object.isFrozen(part));
  }
  assert.equal(handle.window.getCurrentWindow(), handle.window.getCurrentWindow());
  assert.deepEqual(Object.keys(handle.window.getCurrentWindow()).sort(), [
    "close", "isFullscreen", "maximize", "minimize", "setFullscreen", "setResizable",
    "startDragging", "theme", "toggleMaximize",
  ]);

  run(window, "native_handle");
  assert.equal(window.__KEZO_NATIVE__, handle, "a second run changes nothing");
});

test("calls fail cleanly until the IPC object exists, then go through", async () => {
  const { window } = page();
  run(window, "native_handle");
  let early;
  assert.doesNotThrow(() => {
    early = window.__KEZO_NATIVE__.window.getCurrentWindow().close();
  });
  await assert.rejects(early, (error) => {
    assert.ok(error instanceof window.Error);
    assert.equal(error.message, "[Kezo] native bridge unavailable");
    return true;
  });
  await assert.rejects(window.__KEZO_NATIVE__.shell.open("https://example.com/"), {
    message: "[Kezo] native bridge unavailable",
  });

  const calls = fakeIpc(window, { answer: () => "ok" });
  assert.equal(await window.__KEZO_NATIVE__.core.invoke("set_zoom", { percent: 90 }, { x: 1 }), "ok");
  assert.deepEqual(calls[0].command, "set_zoom");
  assert.deepEqual(calls[0].args, { percent: 90 });
  assert.deepEqual(calls[0].options, { x: 1 });
});

test("window commands carry the calling window's label", async () => {
  const { window } = page();
  run(window, "native_handle");
  const calls = fakeIpc(window, { label: "kezo-popup-2" });
  const current = window.__KEZO_NATIVE__.window.getCurrentWindow();
  const table = [
    ["close", [], "plugin:window|close", { label: "kezo-popup-2" }],
    ["startDragging", [], "plugin:window|start_dragging", { label: "kezo-popup-2" }],
    ["isFullscreen", [], "plugin:window|is_fullscreen", { label: "kezo-popup-2" }],
    ["setFullscreen", [true], "plugin:window|set_fullscreen", { label: "kezo-popup-2", value: true }],
    ["toggleMaximize", [], "plugin:window|toggle_maximize", { label: "kezo-popup-2" }],
    ["maximize", [], "plugin:window|maximize", { label: "kezo-popup-2" }],
    ["minimize", [], "plugin:window|minimize", { label: "kezo-popup-2" }],
    ["setResizable", [false], "plugin:window|set_resizable", { label: "kezo-popup-2", value: false }],
    ["theme", [], "plugin:window|theme", { label: "kezo-popup-2" }],
  ];
  for (const [member, args, command, sent] of table) {
    await current[member](...args);
    const call = calls.at(-1);
    assert.equal(call.command, command, member);
    assert.deepEqual(call.args, sent, member);
  }
  await current.setFullscreen(undefined);
  assert.deepEqual(calls.at(-1).argKeys, ["label"], "value only when given");

  await window.__KEZO_NATIVE__.shell.open("mailto:a@example.com");
  assert.equal(calls.at(-1).command, "plugin:shell|open");
  assert.deepEqual(calls.at(-1).argKeys, ["path", "with"]);
  assert.equal(calls.at(-1).args.path, "mailto:a@example.com");
  assert.equal(calls.at(-1).args.with, undefined);
});

test("without metadata the label is present and undefined; rejections pass through", async () => {
  const { window } = page();
  run(window, "native_handle");
  const calls = [];
  window.__VESSA_INTERNALS__ = {
    invoke(command, args) {
      calls.push(args);
      return Promise.reject("Command plugin:window|close not allowed by ACL");
    },
  };
  await assert.rejects(window.__KEZO_NATIVE__.window.getCurrentWindow().close(), (error) => {
    assert.equal(error, "Command plugin:window|close not allowed by ACL");
    return true;
  });
  assert.deepEqual(Object.keys(calls[0]), ["label"]);
  assert.equal(calls[0].label, undefined);
});
