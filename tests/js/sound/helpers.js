'use strict';
// Shared helpers of the sound tests: a game page with the Web Audio
// stand-in, and ways to read the nodes an action created.
const { loadGame } = require('../harness/game_vm.js');
const { settle, DecodedTrack } = require('../harness/web_audio.js');

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

// A returning player (no welcome dialog), with sound.
function game(audio = {}, opts = {}) {
  const store = Object.assign({ 'dozizoza-name': 'Kim' }, opts.store || {});
  return loadGame(Object.assign({}, opts, { store, audio }));
}

// The nodes created while fn runs.
function created(g, fn) {
  const ctx = g.audio.ctx();
  const before = ctx ? ctx.nodes.length : 0;
  fn();
  const after = g.audio.ctx();
  return after ? after.nodes.slice(after === ctx ? before : 0) : [];
}

// The gain node a source feeds (directly or through one filter) and the filter.
function chainOf(src) {
  let n = src.outs[0];
  let filter = null;
  if (n && n.kind === 'biquad') {
    filter = n;
    n = n.outs[0];
  }
  return { filter, gain: n };
}

// Each source of a set of new nodes as a plain voice record.
function voices(nodes) {
  return nodes.filter((n) => n.kind === 'oscillator' || n.kind === 'buffer').map((src) => {
    const { filter, gain } = chainOf(src);
    return {
      kind: src.kind === 'oscillator' ? 'tone' : 'noise',
      src,
      type: src.type,
      filter,
      gain,
      freq: src.frequency ? src.frequency.events : [],
      env: gain ? gain.gain.events : [],
      start: src.startAt,
      stop: src.stopAt,
      dest: gain ? gain.outs[0] : undefined,
    };
  });
}

// Everything a node reaches downstream.
function reaches(node, target, seen = new Set()) {
  if (node === target) return true;
  if (seen.has(node)) return false;
  seen.add(node);
  return (node.outs || []).some((n) => reaches(n, target, seen));
}

// Starts a run: the first user action builds the graph.
function startRun(g) {
  g.doc.getElementById('go').click();
  return g.audio.ctx();
}

const FRAMES = { 'fresh_powder_loop_3min.wav': 8928000, 'fresh_powder_avalanche.wav': 5530880 };

// Answers the pending track fetches and then their decodes with buffers of
// the real files' lengths; `only` limits it to one file.
async function answerFetches(g, only) {
  await settle();
  for (const f of g.audio.fetches.filter((x) => !only || x.url === only)) {
    g.audio.fetches.splice(g.audio.fetches.indexOf(f), 1);
    const bytes = new ArrayBuffer(8);
    bytes.url = f.url;
    f.ok(bytes);
  }
  await settle();
}

async function answerDecodes(g, only, frames = FRAMES) {
  await settle();
  for (const d of g.audio.decodes.filter((x) => !only || x.bytes.url === only)) {
    g.audio.decodes.splice(g.audio.decodes.indexOf(d), 1);
    const n = frames[d.bytes.url];
    d.resolve(new DecodedTrack(Math.round((n * d.ctx.sampleRate) / 48000), d.ctx.sampleRate));
  }
  await settle();
}

async function loadTracks(g, only) {
  await answerFetches(g, only);
  await answerDecodes(g, only);
}

module.exports = {
  game, created, voices, reaches, startRun, settle, DecodedTrack, near, chainOf, loadTracks, answerFetches,
  answerDecodes, FRAMES,
};
