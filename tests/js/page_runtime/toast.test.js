"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run, fakeIpc, installClock, contentLoaded, settle } = require("./harness");

async function toastPage() {
  const { window } = page();
  const clock = installClock(window);
  run(window, "native_handle", "toast");
  assert.equal("kezoToast" in window, false, "defined only once the document is parsed");
  await contentLoaded(window);
  return { window, clock };
}

test("a toast shows its markup with the fixed style and goes after 3.5 s", async () => {
  const { window, clock } = await toastPage();
  window.kezoToast("Download <b>done</b>");
  const toast = window.document.body.lastElementChild;
  assert.equal(toast.querySelector("b").textContent, "done");
  const style = toast.style;
  assert.deepEqual(
    {
      maxWidth: style.maxWidth, minWidth: style.minWidth, padding: style.padding,
      height: style.height, lineHeight: style.lineHeight, color: style.color,
      textAlign: style.textAlign, borderRadius: style.borderRadius, position: style.position,
      bottom: style.bottom, right: style.right, zIndex: style.zIndex, fontSize: style.fontSize,
    },
    {
      maxWidth: "60%", minWidth: "80px", padding: "0px 12px", height: "32px", lineHeight: "32px",
      color: "rgb(255, 255, 255)", textAlign: "center", borderRadius: "8px", position: "fixed",
      bottom: "24px", right: "28px", zIndex: "999999", fontSize: "13px",
    },
  );
  assert.match(style.background, /rgba\(0, 0, 0, ?0?\.8\)/);
  assert.equal(style.cursor, "");

  clock.advance(2999);
  assert.equal(toast.style.opacity, "");
  clock.advance(1);
  assert.equal(toast.style.opacity, "0");
  assert.match(toast.style.transition, /opacity 0\.5s ease-in/);
  assert.match(toast.style.transition, /transform 0\.5s ease-in/);
  clock.advance(499);
  assert.ok(toast.isConnected);
  clock.advance(1);
  assert.equal(toast.isConnected, false);
});

test("a toast with an action runs it on every click and stays 6.5 s", async () => {
  const { window, clock } = await toastPage();
  const calls = fakeIpc(window, { answer: () => Promise.reject("No finished download to show") });
  window.kezoToast("Saved", "reveal_download");
  const toast = window.document.body.lastElementChild;
  assert.equal(toast.style.cursor, "pointer");
  toast.click();
  toast.click();
  await settle();
  assert.deepEqual(calls.map((c) => [c.command, c.args]), [
    ["reveal_download", undefined],
    ["reveal_download", undefined],
  ]);
  assert.ok(toast.isConnected, "clicking does not remove it");
  clock.advance(6499);
  assert.ok(toast.isConnected);
  clock.advance(1);
  assert.equal(toast.isConnected, false);
});

test("toasts are independent", async () => {
  const { window, clock } = await toastPage();
  window.kezoToast("first");
  clock.advance(1000);
  window.kezoToast("second");
  clock.advance(2500);
  assert.deepEqual([...window.document.body.children].map((e) => e.textContent), ["second"]);
});
