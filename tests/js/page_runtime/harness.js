"use strict";
// Loads the page-runtime scripts the build embeds into jsdom pages.
const fs = require("node:fs");
const path = require("node:path");
const { JSDOM, VirtualConsole } = require("jsdom");

const SCRIPT_DIR = path.resolve(__dirname, "../../../src/page_runtime");

function source(name) {
  return fs.readFileSync(path.join(SCRIPT_DIR, `${name}.js`), "utf8");
}

// jsdom cannot load another document: every navigation the page starts (a
// followed link, an assignment to location) is counted in `navigations`.
function page({ url = "vessa://localhost/index.html", html = "<!doctype html><html><head></head><body></body></html>" } = {}) {
  const virtualConsole = new VirtualConsole();
  virtualConsole.sendTo(console, { omitJSDOMErrors: true });
  const navigations = [];
  virtualConsole.on("jsdomError", (error) => {
    if (/^Not implemented: navigation/.test(error.message)) {
      navigations.push(error);
      return;
    }
    console.error(error);
  });
  const dom = new JSDOM(html, { url, runScripts: "outside-only", pretendToBeVisual: true, virtualConsole });
  dom.navigations = navigations;
  return dom;
}

function run(window, ...names) {
  for (const name of names) {
    window.eval(source(name));
  }
}

// A stand-in for the window shell's IPC object that records every call.
function fakeIpc(window, { label = "kezo", answer = () => null } = {}) {
  const calls = [];
  window.__VESSA_INTERNALS__ = {
    invoke(command, args, options) {
      // Copied into this realm so deep comparisons see plain objects.
      const copy = (value) => (value === undefined ? undefined : structuredClone(value));
      calls.push({ command, args: copy(args), options: copy(options), argKeys: args ? Object.keys(args) : [] });
      return Promise.resolve().then(() => answer(command, args));
    },
    metadata: { currentWindow: { label } },
  };
  return calls;
}

// A clock that the page's setTimeout and clearTimeout run on.
function installClock(window) {
  let now = 0;
  let nextId = 0;
  const timers = new Map();
  window.setTimeout = (fn, ms = 0, ...args) => {
    nextId += 1;
    timers.set(nextId, { at: now + Math.max(0, Number(ms) || 0), fn, args });
    return nextId;
  };
  window.clearTimeout = (id) => {
    timers.delete(id);
  };
  return {
    get now() {
      return now;
    },
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, timer] of timers) {
          if (timer.at <= end && (due === null || timer.at < due[1].at)) {
            due = [id, timer];
          }
        }
        if (due === null) {
          break;
        }
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn(...due[1].args);
      }
      now = end;
    },
  };
}

function contentLoaded(window) {
  if (window.document.readyState !== "loading") {
    return Promise.resolve();
  }
  return new Promise((resolve) => window.document.addEventListener("DOMContentLoaded", resolve));
}

// Lets promise reactions and mutation records run.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

module.exports = { source, page, run, fakeIpc, installClock, contentLoaded, settle };

// Dispatches `event` as the engine would for real input (isTrusted true).
function dispatchTrusted(target, event) {
  const utils = require("jsdom/lib/jsdom/living/generated/utils");
  const impl = utils.implForWrapper(event);
  impl.isTrusted = true;
  return utils.implForWrapper(target)._dispatch(impl);
}

// A top-frame page with the runtime scripts as the window builder injects
// them, a recording IPC object and a recording engine window.open.
function runtimePage({
  url = "https://app.example.com/index.html",
  html = "<!doctype html><html><body></body></html>",
  config = {},
  answer,
  before,
} = {}) {
  const dom = page({ url, html });
  const window = dom.window;
  window.kezoConfig = { url: "https://app.example.com/", zoom: 100, ...config };
  const calls = fakeIpc(window, answer ? { answer } : {});
  const windowOpens = [];
  const popup = { popup: true };
  window.open = (...args) => {
    windowOpens.push(args);
    return popup;
  };
  const consoleLines = { log: [], warn: [], error: [] };
  for (const level of Object.keys(consoleLines)) {
    window.console[level] = (...args) => consoleLines[level].push(args.map(String).join(" "));
  }
  if (before) {
    before(window);
  }
  run(window, "shared_helpers", "signin_detect", "native_handle", "event");
  return { dom, window, calls, windowOpens, popup, consoleLines, ready: contentLoaded(window) };
}

// jsdom follows a link in a zero-delay timer of its own; this runs after it.
function afterNavigationTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

module.exports.dispatchTrusted = dispatchTrusted;
module.exports.runtimePage = runtimePage;
module.exports.afterNavigationTask = afterNavigationTask;
