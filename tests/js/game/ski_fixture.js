'use strict';
// A returning player on the game page with the calls into other game work
// recorded, a run started, and helpers to step the run at 60 frames a second.
const { loadGame } = require('../harness/game_vm.js');

const RECORDED = ['say', 'say2', 'sfx', 'unlock', 'over'];

function skiGame(opts = {}) {
  // A key given as null is left out (a first start has no name).
  const store = Object.fromEntries(Object.entries(Object.assign({ 'dozizoza-name': 'Kim' }, opts.store || {}))
    .filter(([, v]) => v != null));
  const g = loadGame(Object.assign({}, opts, { store }));
  g.calls = [];
  for (const n of RECORDED) {
    if (opts.keep && opts.keep.includes(n)) continue;
    g.win[n] = (...a) => { g.calls.push([n, ...a]); };
  }
  // The run end as the scoring work does it, minus the records.
  if (!(opts.keep && opts.keep.includes('over'))) {
    g.win.over = (cause) => {
      g.calls.push(['over', cause]);
      g.run(`s.mode = "over"; s.cause = ${JSON.stringify(cause)};`);
    };
  }
  // An empty slope unless a test asks for the real one: only the
  // obstacles a test puts in the skier's path.
  if (!opts.world) g.run('obs = () => null; spawnPathObj = () => null;');
  g.start = () => g.run('goP(0)');
  g.step = (n = 1, dt = 1 / 60) => g.run(`for (let i = 0; i < ${n}; i++) update(${dt});`);
  g.s = (expr) => g.run(`(s.${expr})`);
  g.said = (n) => g.calls.filter((c) => c[0] === n).map((c) => c[1]);
  // Puts an obstacle in the skier's path list.
  g.put = (t, x, y, k) => g.run(`(s.pobs = s.pobs || []).push({ t: ${t}, x: ${x}, y: ${y}, k: ${JSON.stringify(k || 'p' + t + ',' + x + ',' + y)} })`);
  g.key = (type, key, init = {}) => {
    const target = init.target || g.doc.body;
    const e = new g.win.KeyboardEvent(type, Object.assign({ key, bubbles: true, cancelable: true }, init));
    target.dispatchEvent(e);
    return e;
  };
  g.press = (key, init) => {
    const e = g.key('keydown', key, init);
    g.key('keyup', key, init);
    return e;
  };
  if (opts.start !== false) g.start();
  return g;
}

// Steps until fn(g) holds or n steps have run; the number of steps taken.
function stepUntil(g, fn, n = 2000) {
  for (let i = 1; i <= n; i++) {
    g.step();
    if (fn(g)) return i;
  }
  return -1;
}

module.exports = { skiGame, stepUntil };
