'use strict';
// Loads the game page's scripts into a vm context (a jsdom window) with a
// stub canvas, seeded randomness, a Map-backed local storage that can refuse,
// a clock that only moves when told, and frames that run when asked.
const path = require('path');
const vm = require('vm');
const { JSDOM } = require('jsdom');
const { assemblePage } = require('../../../tools/game/assemble.js');
const webAudio = require('./web_audio.js');

const ROOT = path.resolve(__dirname, '../../..');
const GAME_DIR = path.join(ROOT, 'game');

let cached = null;
function page() {
  if (!cached) {
    const r = assemblePage(GAME_DIR);
    if (r.errors.length) throw new Error('game does not assemble:\n' + r.errors.join('\n'));
    cached = r;
  }
  return cached;
}

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// refuse: false (works), 'writes' (reads work, writes and removals throw),
// 'quota' (only setItem throws), 'all' (every access throws, the property
// itself included).
class MapStorage {
  constructor(map, refuse) {
    this.map = map;
    this.refuse = refuse;
  }
  check(write) {
    if (this.refuse === 'all' || (write && this.refuse === 'writes')) {
      const e = new Error('The quota has been exceeded.');
      e.name = 'QuotaExceededError';
      throw e;
    }
  }
  get length() { this.check(false); return this.map.size; }
  key(i) { this.check(false); const k = [...this.map.keys()][i]; return k === undefined ? null : k; }
  getItem(k) { this.check(false); k = String(k); return this.map.has(k) ? this.map.get(k) : null; }
  setItem(k, v) {
    this.check(true);
    if (this.refuse === 'quota') {
      const e = new Error('The quota has been exceeded.');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this.map.set(String(k), String(v));
  }
  removeItem(k) { this.check(true); this.map.delete(String(k)); }
  clear() { this.check(true); this.map.clear(); }
}

function stubContext(canvas) {
  const calls = [];
  const noop = (name) => (...args) => { calls.push([name, ...args]); };
  const c = { canvas, calls, imageSmoothingEnabled: true, fillStyle: '#000' };
  for (const n of ['setTransform', 'fillRect', 'clearRect', 'drawImage', 'save', 'restore', 'scale',
    'translate', 'rotate', 'beginPath', 'moveTo', 'lineTo', 'closePath', 'fill', 'stroke', 'arc', 'rect', 'putImageData']) c[n] = noop(n);
  c.getImageData = (x, y, w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
  c.createImageData = (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
  c.createLinearGradient = () => ({ addColorStop() {} });
  c.createRadialGradient = () => ({ addColorStop() {} });
  return c;
}

function loadGame(opts = {}) {
  const store = opts.store instanceof Map ? opts.store : new Map(Object.entries(opts.store || {}));
  const storage = new MapStorage(store, opts.refuse || false);
  const { html, source } = page();
  const dom = new JSDOM(html, { runScripts: 'outside-only', url: 'http://127.0.0.1/game.html' });
  const win = dom.window;

  const clock = { t: 1000, epoch: opts.now != null ? opts.now : Date.UTC(2026, 11, 18, 12, 0, 0) };
  const timers = new Map();
  let timerSeq = 0;
  const raf = [];
  const logs = [];

  Object.defineProperty(win, 'localStorage', {
    configurable: true,
    get() {
      if (storage.refuse === 'all') throw new Error('SecurityError: storage is disabled');
      return storage;
    },
  });
  Object.defineProperty(win, 'innerWidth', { configurable: true, value: opts.width || 1200 });
  Object.defineProperty(win, 'innerHeight', { configurable: true, value: opts.height || 780 });
  Object.defineProperty(win, 'devicePixelRatio', { configurable: true, value: 1 });
  win.Math.random = mulberry32(opts.seed == null ? 1 : opts.seed);
  win.performance.now = () => clock.t;

  const RealDate = win.Date;
  class FixedDate extends RealDate {
    constructor(...a) {
      if (a.length) super(...a);
      else super(clock.epoch + clock.t);
    }
    static now() { return clock.epoch + clock.t; }
  }
  win.Date = FixedDate;

  win.setTimeout = (fn, ms = 0, ...a) => {
    const id = ++timerSeq;
    timers.set(id, { at: clock.t + Math.max(0, ms), fn, a, every: 0 });
    return id;
  };
  win.setInterval = (fn, ms = 0, ...a) => {
    const id = ++timerSeq;
    const every = Math.max(1, ms);
    timers.set(id, { at: clock.t + every, fn, a, every });
    return id;
  };
  win.clearTimeout = win.clearInterval = (id) => { timers.delete(id); };
  win.requestAnimationFrame = (fn) => { raf.push(fn); return raf.length; };
  win.cancelAnimationFrame = () => {};
  win.HTMLCanvasElement.prototype.getContext = function getContext() {
    if (!this.__ctx) this.__ctx = stubContext(this);
    return this.__ctx;
  };
  win.HTMLCanvasElement.prototype.toBlob = function toBlob(cb) { cb(new win.Blob(['png'], { type: 'image/png' })); };
  win.URL.createObjectURL = () => 'blob:photo';
  win.URL.revokeObjectURL = () => {};
  const push = (level) => (...a) => logs.push([level, a.map(String).join(' ')]);
  win.console = { log: push('log'), info: push('info'), warn: push('warn'), error: push('error'), debug: push('debug') };
  // A page cannot close a window it did not open; jsdom would tear it down.
  const closes = [];
  win.close = () => { closes.push('close'); };
  // opts.audio: true or the stand-in's options (web_audio.js); the page then
  // counts as visible unless audio.hidden is set.
  let audio = null;
  if (opts.audio) {
    audio = webAudio.install(win, clock, opts.audio === true ? {} : opts.audio);
    audio.hidden = false;
    Object.defineProperty(win.document, 'hidden', { configurable: true, get: () => audio.hidden });
  }
  if (opts.before) opts.before(win);

  const context = dom.getInternalVMContext();
  vm.runInContext(source, context);
  // Evaluates code in the page; objects come back as plain copies of this realm.
  const run = (code) => {
    const v = vm.runInContext(code, context);
    if (v === null || typeof v !== 'object') return v;
    try {
      return JSON.parse(JSON.stringify(v));
    } catch (e) {
      return v;
    }
  };

  // Moves the clock, running timers that fall due in order.
  function advance(ms) {
    const end = clock.t + ms;
    for (;;) {
      let next = null;
      for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
      if (!next) break;
      const [id, t] = next;
      clock.t = t.at;
      if (t.every) t.at += t.every;
      else timers.delete(id);
      t.fn(...t.a);
    }
    clock.t = end;
  }

  // Runs the frames queued so far with time stamp ts (default: now).
  function frame(ts) {
    const list = raf.splice(0, raf.length);
    for (const fn of list) fn(ts == null ? clock.t : ts);
    return list.length;
  }

  return { win, doc: win.document, closes, store, storage, clock, advance, frame, raf, run, logs, dom, audio };
}

// The game's own keys and the shell's zoom key; anything else is a stray.
function gameKeys(store) {
  return [...store.keys()].filter((k) => k.startsWith('dozizoza-')).sort();
}

module.exports = { loadGame, gameKeys, mulberry32, GAME_DIR };
