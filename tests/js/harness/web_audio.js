'use strict';
// A recording stand-in for Web Audio, fetch and audio elements on the vm
// harness clock. Nodes keep their type, settings, connections, parameter
// automation and start/stop times; the context's currentTime follows the
// harness clock while it runs. Fetches and decodes settle only when the test
// says so, and audio elements play on the clock with a start latency.
const util = require('util');

// Failing assertions print nodes by name: the whole graph would be huge.

class Param {
  constructor(value) {
    this.init = value;
    this.v = value;
    this.events = [];
  }
  get value() { return this.v; }
  set value(x) { this.v = x; this.events.push({ type: 'value', value: x }); }
  setValueAtTime(value, time) { this.events.push({ type: 'set', value, time }); this.v = value; return this; }
  linearRampToValueAtTime(value, time) { this.events.push({ type: 'linear', value, time }); return this; }
  exponentialRampToValueAtTime(value, time) {
    if (!(value > 0) && !(value < 0)) throw new RangeError('exponential ramp to ' + value);
    this.events.push({ type: 'exp', value, time });
    return this;
  }
  setTargetAtTime(value, time, tc) { this.events.push({ type: 'target', value, time, tc }); return this; }
  cancelScheduledValues(time) { this.events.push({ type: 'cancel', time }); return this; }
  // The automation after the last cancel, without plain value writes.
  curve() {
    let from = 0;
    this.events.forEach((e, i) => { if (e.type === 'cancel') from = i + 1; });
    return this.events.slice(from).filter((e) => e.type !== 'value');
  }
  [util.inspect.custom]() { return 'Param(' + this.v + ')'; }
  last(type) {
    for (let i = this.events.length - 1; i >= 0; i--) if (!type || this.events[i].type === type) return this.events[i];
    return undefined;
  }
}

class Node {
  constructor(ctx, kind, params = {}) {
    this.ctx = ctx;
    this.kind = kind;
    this.outs = [];
    this.ins = [];
    for (const [k, v] of Object.entries(params)) this[k] = new Param(v);
    ctx.nodes.push(this);
  }
  [util.inspect.custom]() { return 'Node(' + this.kind + (this.type ? ' ' + this.type : '') + ')'; }
  connect(dest) {
    this.outs.push(dest);
    if (dest instanceof Node) dest.ins.push(this);
    else if (dest instanceof Param) (dest.mods = dest.mods || []).push(this);
    return dest;
  }
  disconnect() {
    for (const d of this.outs) if (d instanceof Node) d.ins = d.ins.filter((n) => n !== this);
    this.outs = [];
    this.disconnected = (this.disconnected || 0) + 1;
  }
}

class Source extends Node {
  start(when = 0, offset) {
    if (this.startAt !== undefined) throw new Error('InvalidStateError: start called twice');
    this.startAt = when;
    this.offset = offset;
  }
  stop(when = 0) { this.stopAt = when; }
}

class Buffer {
  constructor(channels, length, sampleRate) {
    this.numberOfChannels = channels;
    this.length = length;
    this.sampleRate = sampleRate;
    this.duration = length / sampleRate;
    this.data = [];
    for (let c = 0; c < channels; c++) this.data.push(new Float32Array(length));
  }
  getChannelData(c) { return this.data[c]; }
  [util.inspect.custom]() { return 'Buffer(' + this.numberOfChannels + 'x' + this.length + ')'; }
}

// A decoded track: its length and rate without the samples.
class DecodedTrack {
  constructor(length, sampleRate = 48000, channels = 2) {
    this.length = length;
    this.sampleRate = sampleRate;
    this.numberOfChannels = channels;
    this.duration = length / sampleRate;
  }
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject };
}

function install(win, clock, opts = {}) {
  const audio = { contexts: [], fetches: [], decodes: [], elements: [], opts };

  class AudioContext {
    constructor(options) {
      if (opts.throws && opts.throws-- > 0) throw new Error('NotSupportedError: no audio device');
      if (options && options.sampleRate != null && opts.refuseRate) throw new Error('NotSupportedError: rate');
      this.sampleRate = options && options.sampleRate ? options.sampleRate : (opts.defaultRate || 44100);
      this.options = options;
      this.nodes = [];
      this.state = opts.startSuspended ? 'suspended' : 'running';
      this.base = 0;
      this.since = clock.t;
      this.destination = new Node(this, 'destination');
      this.calls = [];
      audio.contexts.push(this);
      if (opts.failBuild) this.createConvolver = () => { throw new Error('no convolver'); };
    }
    [util.inspect.custom]() { return 'AudioContext(' + this.state + ')'; }
    get currentTime() { return this.base + (this.state === 'running' ? (clock.t - this.since) / 1000 : 0); }
    setState(state) {
      this.base = this.currentTime;
      this.since = clock.t;
      this.state = state;
    }
    suspend() { this.calls.push('suspend'); if (this.state === 'running') this.setState('suspended'); return Promise.resolve(); }
    resume() { this.calls.push('resume'); if (this.state === 'suspended') this.setState('running'); return Promise.resolve(); }
    close() { this.calls.push('close'); this.setState('closed'); return Promise.resolve(); }
    createGain() { return new Node(this, 'gain', { gain: 1 }); }
    createBiquadFilter() {
      const n = new Node(this, 'biquad', { frequency: 350, Q: 1, gain: 0, detune: 0 });
      n.type = 'lowpass';
      return n;
    }
    createDynamicsCompressor() {
      return new Node(this, 'compressor', { threshold: -24, knee: 30, ratio: 12, attack: 0.003, release: 0.25 });
    }
    createConvolver() { const n = new Node(this, 'convolver'); n.buffer = null; return n; }
    createAnalyser() { return new Node(this, 'analyser'); }
    createOscillator() {
      const n = new Source(this, 'oscillator', { frequency: 440, detune: 0 });
      n.type = 'sine';
      n.setPeriodicWave = (w) => { n.type = 'custom'; n.wave = w; };
      return n;
    }
    createBufferSource() {
      const n = new Source(this, 'buffer', { playbackRate: 1, detune: 0 });
      Object.assign(n, { buffer: null, loop: false, loopStart: 0, loopEnd: 0 });
      return n;
    }
    createBuffer(channels, length, rate) { return new Buffer(channels, length, rate); }
    createPeriodicWave(real, imag) { return { real: Array.from(real), imag: Array.from(imag) }; }
    decodeAudioData(bytes) {
      const d = deferred();
      audio.decodes.push({ ctx: this, bytes, resolve: d.resolve, reject: d.reject });
      return d.promise;
    }
  }
  if (!opts.none) win.AudioContext = AudioContext;

  // fetch: each request waits until answered through audio.fetches.
  win.fetch = (url) => {
    const d = deferred();
    audio.fetches.push({
      url: String(url),
      ok(bytes = new ArrayBuffer(8)) { d.resolve({ ok: true, status: 200, arrayBuffer: () => Promise.resolve(bytes) }); },
      status(code) { d.resolve({ ok: false, status: code, arrayBuffer: () => Promise.resolve(new ArrayBuffer(0)) }); },
      fail() { d.reject(new TypeError('Failed to fetch')); },
    });
    return d.promise;
  };

  // An element that plays on the clock: after play() it starts moving once
  // `latency` ms have passed; it ends at its duration.
  class FakeAudio {
    constructor() {
      this.listeners = {};
      this.preload = '';
      this.src = '';
      this.volume = 1;
      this.playbackRate = 1;
      this.duration = NaN;
      this.readyState = 0;
      this.error = null;
      this.pos = 0;
      this.anchor = 0;
      this.isPaused = true;
      this.hasEnded = false;
      this.latency = opts.elLatency == null ? 0 : opts.elLatency;
      this.plays = 0;
      this.refuse = false;
      audio.elements.push(this);
    }
    addEventListener(type, fn) { (this.listeners[type] = this.listeners[type] || []).push(fn); }
    emit(type) { for (const fn of this.listeners[type] || []) fn({ type, target: this }); }
    // Metadata arrives: the file's length becomes known.
    load(duration) { this.duration = duration; this.readyState = 4; }
    failLoad() { this.error = { code: 4 }; this.emit('error'); }
    sync() {
      if (this.isPaused) return;
      const run = clock.t - this.anchor;
      if (run <= 0) return;
      this.pos += (run / 1000) * this.playbackRate;
      this.anchor = clock.t;
      if (this.pos >= this.duration) {
        this.pos = this.duration;
        this.isPaused = true;
        this.hasEnded = true;
      }
    }
    get paused() { this.sync(); return this.isPaused; }
    get ended() { this.sync(); return this.hasEnded; }
    get currentTime() { this.sync(); return this.pos; }
    set currentTime(t) {
      if (this.readyState < 1) throw new Error('InvalidStateError: no metadata');
      this.sync();
      this.pos = Math.min(Math.max(0, t), isFinite(this.duration) ? this.duration : t);
      this.hasEnded = false;
      // A seek while playing holds the element still for a moment.
      if (!this.isPaused) this.anchor = Math.max(this.anchor, clock.t + (opts.seekLatency || 0));
      this.seeks = (this.seeks || 0) + 1;
    }
    play() {
      this.plays++;
      if (this.refuse || this.error) return Promise.reject(new Error('NotAllowedError'));
      this.sync();
      if (this.isPaused) {
        this.isPaused = false;
        this.hasEnded = false;
        this.anchor = clock.t + this.latency;
      }
      return Promise.resolve();
    }
    pause() { this.sync(); this.isPaused = true; }
  }
  win.Audio = FakeAudio;

  audio.ctx = () => audio.contexts[audio.contexts.length - 1];
  return audio;
}

// Lets promise callbacks (fetch, decode, their handlers) run.
async function settle(rounds = 10) {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}

module.exports = { install, settle, DecodedTrack, Param, Node };
