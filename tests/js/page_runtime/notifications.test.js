"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { runtimePage, installClock, settle } = require("./harness");

const SHOWN = { nativeClick: false, suppressed: false };

// The runtime in a page with a fake clock (timers and Date.now), a window
// focus the test sets, and answers the test may hold back.
function notificationPage({ answer } = {}) {
  let clock;
  const focus = { has: false };
  const held = [];
  const fixture = runtimePage({
    answer(command, args) {
      if (answer) {
        const given = answer(command, args);
        if (given !== undefined) {
          return given;
        }
      }
      if (command === "send_notification") {
        return SHOWN;
      }
      return null;
    },
    before(window) {
      clock = installClock(window);
      window.Date.now = () => clock.now;
      window.document.hasFocus = () => focus.has;
    },
  });
  const { window, calls } = fixture;
  const sent = (name) => calls.filter((c) => c.command === name);
  const commands = () => calls.map((c) => c.command);
  const events = [];
  const watch = (n, label) => {
    for (const type of ["show", "click", "close", "error"]) {
      n.addEventListener(type, (e) => {
        assert.equal(e.target, n, "the event's target is the notification");
        events.push(`${label}:${type}`);
      });
    }
    return n;
  };
  return { ...fixture, clock, focus, held, sent, commands, events, watch, N: window.Notification };
}

// A promise the test settles itself.
function deferred() {
  let resolve, reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

test("a notification carries its fields and reaches send_notification with an absolute icon", async () => {
  const { window, sent, watch, events, N } = notificationPage();
  const n = watch(new N("Run over", { body: "Best 1:02", icon: "/ombel_icon.png", tag: "run", data: { lap: 2 } }), "a");
  assert.deepEqual(
    { title: n.title, body: n.body, tag: n.tag, data: n.data, dir: n.dir, lang: n.lang, silent: n.silent, requireInteraction: n.requireInteraction, icon: n.icon },
    { title: "Run over", body: "Best 1:02", tag: "run", data: n.data, dir: "auto", lang: "", silent: false, requireInteraction: false, icon: "https://app.example.com/ombel_icon.png" },
  );
  assert.equal(n.data.lap, 2);
  assert.equal(typeof n.timestamp, "number");
  assert.ok(!Object.keys(n).some((key) => /id/i.test(key)), "the id is hidden");
  assert.ok(n instanceof N && n instanceof window.EventTarget);
  const bare = new N();
  assert.deepEqual([bare.title, bare.body, bare.icon, bare.data], ["", "", "", null]);
  await settle();
  const [first, second] = sent("send_notification").map((c) => c.args.params);
  assert.match(first.id, /^kezo-1-[0-9a-z]{0,8}$/);
  assert.deepEqual({ ...first, id: "" }, { id: "", title: "Run over", body: "Best 1:02", icon: "https://app.example.com/ombel_icon.png", silent: false });
  assert.match(second.id, /^kezo-2-/);
  assert.deepEqual(events, ["a:show"]);
  assert.throws(() => N("x"), (error) => error.name === "TypeError");
});

test("permission is granted from the start and follows an assignment; the user is never asked", async () => {
  const { N, sent } = notificationPage();
  assert.equal(N.permission, "granted");
  const seen = [];
  assert.equal(await N.requestPermission((p) => seen.push(p)), "granted");
  N.permission = "denied";
  assert.equal(N.permission, "denied");
  assert.equal(await N.requestPermission((p) => seen.push(p)), "denied");
  assert.deepEqual(seen, ["granted", "denied"]);
  new N("still raised");
  await settle();
  assert.equal(sent("send_notification").length, 1);
});

test("a notification with the tag of a live one closes that one first", async () => {
  const { N, clock, commands, events, watch, sent } = notificationPage();
  const first = watch(new N("one", { tag: "chat" }), "first");
  await settle();
  watch(new N("two", { tag: "chat" }), "second");
  await settle();
  assert.deepEqual(commands().filter((c) => c !== "increment_dock_badge"), ["send_notification", "close_notification", "send_notification"]);
  assert.equal(sent("close_notification")[0].args.id, sent("send_notification")[0].args.params.id);
  assert.deepEqual(events, ["first:show", "second:show"], "close comes in a later task");
  clock.advance(0);
  assert.deepEqual(events, ["first:show", "second:show", "first:close"]);
  first.close();
  await settle();
  assert.equal(sent("close_notification").length, 1);
});

test("the 201st live notification closes the first one raised", async () => {
  const { N, sent } = notificationPage();
  const all = [];
  for (let i = 0; i < 201; i++) {
    all.push(new N(`n${i}`));
  }
  await settle();
  // Withdrawn when the 201st came, and again when its late reply came.
  const closed = new Set(sent("close_notification").map((c) => c.args.id));
  assert.deepEqual([...closed], [sent("send_notification")[0].args.params.id]);
  assert.equal(sent("send_notification").length, 201);
});

test("close twice withdraws once; a reply for a closed notification withdraws it again", async () => {
  const reply = deferred();
  const { N, sent, events, watch, clock } = notificationPage({
    answer: (command) => (command === "send_notification" ? reply.promise : undefined),
  });
  const n = watch(new N("late"), "n");
  n.close();
  n.close();
  await settle();
  clock.advance(0);
  assert.equal(sent("close_notification").length, 1);
  assert.deepEqual(events, ["n:close"]);
  reply.resolve(SHOWN);
  await settle();
  assert.equal(sent("close_notification").length, 2);
  assert.equal(sent("close_notification")[1].args.id, sent("send_notification")[0].args.params.id);
  assert.deepEqual(events, ["n:close"], "no show for a closed notification");
});

test("a suppressed notification shows nothing and leaves the next interaction to clear the badge", async () => {
  const { window, N, commands, events, watch } = notificationPage({
    answer: (command) => (command === "send_notification" ? { nativeClick: false, suppressed: true } : undefined),
  });
  watch(new N("dup"), "d");
  await settle();
  assert.deepEqual(events, []);
  assert.deepEqual(commands(), ["send_notification"], "no badge increment");
  window.document.body.click();
  await settle();
  assert.deepEqual(commands(), ["send_notification", "clear_dock_badge"]);
});

test("a refused notification ends in error, with no show and no badge", async () => {
  const { window, N, commands, events, watch, sent } = notificationPage({
    answer: (command) => (command === "send_notification" ? Promise.reject("Notification id must be 1-64 characters") : undefined),
  });
  const n = watch(new N("refused"), "r");
  await settle();
  assert.deepEqual(events, ["r:error"]);
  assert.deepEqual(commands(), ["send_notification"]);
  window.__kezoNotificationClick(sent("send_notification")[0].args.params.id);
  n.close();
  await settle();
  assert.deepEqual(events, ["r:error"], "forgotten: neither click nor close");
  assert.deepEqual(commands(), ["send_notification"]);
});

test("a return to the window counts as the click of a background notification for 60 s", async () => {
  const cases = [
    { name: "return within 60 s", background: true, wait: 60000, before: [], clicks: ["n:click"] },
    { name: "return after 60 s", background: true, wait: 60001, before: [], clicks: [] },
    { name: "raised with focus", background: false, wait: 10, before: [], clicks: [] },
    { name: "a page click first", background: true, wait: 10, before: ["click"], clicks: [] },
    { name: "a key press first", background: true, wait: 10, before: ["keydown"], clicks: [] },
  ];
  for (const c of cases) {
    const { window, N, focus, clock, events, watch, commands } = notificationPage();
    focus.has = !c.background;
    watch(new N("mail"), "n");
    await settle();
    assert.deepEqual(commands(), ["send_notification", "increment_dock_badge"], c.name);
    for (const type of c.before) {
      window.document.body.dispatchEvent(new window.Event(type, { bubbles: true }));
    }
    await settle();
    if (c.before.length > 0) {
      assert.deepEqual(commands(), ["send_notification", "increment_dock_badge", "clear_dock_badge"], c.name);
    }
    clock.advance(c.wait);
    window.dispatchEvent(new window.Event("focus"));
    window.dispatchEvent(new window.Event("focus"));
    assert.deepEqual(events.filter((e) => e !== "n:show"), c.clicks, c.name);
  }
});

test("of two background notifications only the newer gets the focus click", async () => {
  const { window, N, events, watch } = notificationPage();
  watch(new N("older"), "older");
  watch(new N("newer"), "newer");
  await settle();
  window.dispatchEvent(new window.Event("focus"));
  assert.deepEqual(events, ["older:show", "newer:show", "newer:click"]);
});

test("__kezoNotificationClick and the on-handlers", async () => {
  const { window, N, sent } = notificationPage();
  const n = new N("x");
  const seen = [];
  n.onclick = () => seen.push("first");
  n.onclick = () => seen.push("second");
  assert.equal(typeof n.onclick, "function");
  await settle();
  const id = sent("send_notification")[0].args.params.id;
  window.__kezoNotificationClick(id);
  window.__kezoNotificationClick("kezo-999-none");
  assert.deepEqual(seen, ["second"]);
  n.onclick = "not a function";
  assert.equal(n.onclick, null);
  window.__kezoNotificationClick(id);
  assert.deepEqual(seen, ["second"]);
});

test("the badging calls", async () => {
  const table = [
    [[3.7], ["set_dock_badge", { count: 3 }]],
    [[250000], ["set_dock_badge", { count: 99999 }]],
    [[0], ["clear_dock_badge", {}]],
    [[-1], ["clear_dock_badge", {}]],
    [[], ["set_dock_badge_label", { label: "\u2022" }]],
  ];
  for (const [args, expected] of table) {
    const { window, calls } = notificationPage();
    assert.equal(await window.navigator.setAppBadge(...args), undefined);
    assert.deepEqual(calls.map((c) => [c.command, c.args]), [expected], JSON.stringify(args));
  }
  for (const bad of ["3", NaN, Infinity, null]) {
    const { window, calls } = notificationPage();
    await assert.rejects(window.navigator.setAppBadge(bad), (error) => {
      assert.equal(error.name, "TypeError");
      assert.equal(error.message, "Badge count must be a finite number.");
      return true;
    });
    assert.deepEqual(calls, [], String(bad));
  }
  // A failing badge command still resolves.
  const failing = notificationPage({ answer: () => Promise.reject("Main window not found") });
  assert.equal(await failing.window.navigator.setAppBadge(2), undefined);
  assert.equal(await failing.window.navigator.clearAppBadge(), undefined);
});

test("a badge the page set is left alone by notifications until it clears it", async () => {
  const { window, N, commands, calls } = notificationPage();
  await window.navigator.setAppBadge(5);
  new N("one");
  await settle();
  window.document.body.click();
  await settle();
  assert.deepEqual(commands(), ["set_dock_badge", "send_notification"]);
  await window.navigator.clearAppBadge();
  new N("two");
  await settle();
  window.document.body.click();
  await settle();
  assert.deepEqual(commands(), [
    "set_dock_badge", "send_notification", "clear_dock_badge", "send_notification",
    "increment_dock_badge", "clear_dock_badge",
  ]);
  calls.length = 0;
  await window.navigator.setAppBadge(7);
  await window.navigator.setAppBadge(0);
  new N("three");
  await settle();
  assert.deepEqual(commands(), ["set_dock_badge", "clear_dock_badge", "send_notification", "increment_dock_badge"], "0 hands the badge back");
});

test("the replacements are configurable, writable properties", () => {
  const { window } = notificationPage();
  for (const [target, name] of [[window, "Notification"], [window, "__kezoNotificationClick"], [window.navigator, "setAppBadge"], [window.navigator, "clearAppBadge"]]) {
    const descriptor = Object.getOwnPropertyDescriptor(target, name);
    assert.equal(descriptor.configurable && descriptor.writable, true, name);
  }
});
