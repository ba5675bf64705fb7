'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

// A returning player with the sibling calls recorded.
function game(extra = {}, opts = {}) {
  const g = loadGame(Object.assign({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) }, opts));
  g.said = [];
  g.sounds = [];
  g.win.say = (text, secs) => g.said.push([text, secs]);
  g.win.say2 = (text, secs) => g.said.push([text, secs]);
  g.win.sfx = (name) => g.sounds.push(name);
  g.win.unlock = (id) => g.said.push(['unlock', id]);
  return g;
}

// Booms recorded in `booms`; names the sound work may declare are assigned,
// never redeclared.
function stubBooms(g, music) {
  g.run('var booms = []; if (typeof SFX === "undefined") globalThis.SFX = {}; SFX.rumbleAt = (f, d) => booms.push([f, d])');
  if (!music) return;
  g.run('mOn = true; if (typeof TR === "undefined") globalThis.TR = {av: {}}; TR.av.buf = {}');
}

function play(g) {
  g.doc.getElementById('go').click();
  assert.equal(g.run('s.mode'), 'play');
}

test('runScore: distance from the furthest point, points, and the speed bonus', () => {
  const g = game();
  const cases = [
    // record fields, expected [dist, mult, total]
    [{ y: 6200 * 6, t: 200, style: 376 }, [6200, 1.5, 9864]],
    [{ y: 6000, maxY: 6005, t: 40 }, [1000, 1.23, 1230]],
    [{ y: 600, t: 0, style: 10 }, [100, 1, 110]],
    [{ y: 50 * 6 * 100, t: 100 }, [5000, 2, 10000]],
    [{ y: 31 * 6 * 100, t: 100 }, [3100, 1.5, 4650]],
    [{ y: 19 * 6 * 100, t: 100 }, [1900, 1, 1900]],
    [{ mode: 'idle' }, [0, 1, 0]],
  ];
  for (const [r, want] of cases) {
    const got = g.run('(() => { const r = runScore(' + JSON.stringify(r) + '); return [r.dist, r.mult, r.total]; })()');
    assert.deepEqual(got, want, JSON.stringify(r));
  }
});

test('fmtT rounds to hundredths before splitting minutes and seconds', () => {
  const g = game();
  for (const [sec, want] of [[0, '0:00.00'], [65.2, '1:05.20'], [119.996, '2:00.00'], [754.321, '12:34.32']]) {
    assert.equal(g.run('fmtT(' + sec + ')'), want);
  }
});

test('a combo pays 1.25 times its tricks; a gap over 1.5 s or a crash starts a new chain', () => {
  const g = game();
  play(g);
  const land = (name, pts, t0, t) => g.run('s.t = ' + t + '; comboLand({name: "' + name + '", pts: ' + pts + ', t0: ' + t0 + '})');
  assert.equal(land('Backflip', 150, 0, 1), 150);
  assert.equal(land('Front Flip', 150, 2.5, 3), 225);
  assert.equal(land('Superman', 100, 4.4, 5), 125);
  assert.equal(g.run('s.style'), 500);
  assert.equal(g.run('s.bestCombo'), 3);
  assert.deepEqual(g.said[0], ['Backflip! +150', 1.5]);
  assert.deepEqual(g.said.at(-1), ['Combo \u00d73\nBackflip \u00b7 Front Flip \u00b7 Superman\n500 points', 2.4]);

  g.run('s.style = 0; comboBreak()');
  assert.equal(land('A', 150, 10, 11), 150);
  assert.equal(land('B', 200, 12, 13), 288);
  assert.equal(g.run('s.style'), 438);
  assert.equal(land('C', 100, 14.6, 15), 100, 'a 1.6 s gap starts a new chain');
  g.run('comboBreak()');
  assert.equal(land('D', 100, 15.5, 16), 100, 'a crash closes the chain');
  assert.equal(g.run('s.bestCombo'), 3);
});

test('a combo landed with cans drunk awards drunkcombo; thousands get separators', () => {
  const g = game();
  play(g);
  g.run('drunk = 2');
  g.run('s.t = 1; comboLand({name: "Triple Backflip", pts: 500, t0: 0}); s.t = 2; comboLand({name: "Triple Backflip", pts: 500, t0: 1.5})');
  assert.ok(g.said.some((l) => l[0] === 'unlock' && l[1] === 'drunkcombo'));
  assert.match(g.said.at(-1)[0], /\n1,250 points$/);
});

test('avStep: the front speeds up with age and when the skier is far ahead', () => {
  const cases = [
    // av, skier y, expected advance in 0.05 s
    [{ y: 0, t: 0 }, 100, 5.90225],
    [{ y: 0, t: 61.1 }, 100, 8.65],
    [{ y: 0, t: 0 }, 'H', 7.9680375],
  ];
  for (const [av, y, want] of cases) {
    const g = game();
    play(g);
    const got = g.run('s.y = 10 + ' + (y === 'H' ? '0.91 * H' : y) + '; s.av = ' + JSON.stringify(av) + '; avStep(0.05); s.av.y');
    assert.ok(Math.abs(got - want) < 1e-9, JSON.stringify(av) + ': ' + got);
  }
});

test('the front buries the skier 3 units short of him, also while he crashes; at sea it is a tsunami', () => {
  for (const [mode, y, title, ended] of [['play', 3000, 'Buried!', 'Avalanche'], ['crashing', 3000, 'Buried!', 'Avalanche'],
    ['play', 100051 * 6, 'Swept Under', 'Tsunami']]) {
    const g = game({ 'dozizoza-diff2': 'pro' });
    play(g);
    g.run('s.mode = "' + mode + '"; s.y = ' + y + '; s.av = {y: s.y - 3.2, t: 10}; avStep(0.01)');
    assert.equal(g.run('s.mode'), 'over');
    assert.equal(g.run('s.av.y - s.y'), 14);
    assert.equal(g.doc.getElementById('ovH').textContent, title);
    assert.ok(g.sounds.includes('crash'));
    assert.ok(g.said.some((l) => l[0] === 'unlock' && l[1] === 'buried'));
    assert.match(g.doc.getElementById('stsb').textContent, new RegExp('Ended by' + ended));
    // Recording twice would be a fault: a second catch changes nothing.
    const hi = g.store.get('dozizoza-best');
    g.run('over("avalanche")');
    assert.equal(g.store.get('dozizoza-best'), hi);
  }
});

test('rumble: booked on the next bar of the avalanche track, pitched to its chord', () => {
  const g = game();
  play(g);
  stubBooms(g, false);
  g.run('s.y = 5000; s.av = {y: 0, t: 5}');
  g.run('avTrackPos = () => 13 * AV_BAR - 0.1; avStep(0.01); avStep(0.01)');
  const booms = g.run('booms');
  assert.equal(booms.length, 1);
  assert.equal(booms[0][0], 55);
  assert.ok(Math.abs(booms[0][1] - 0.1) < 1e-9);
  g.run('avTrackPos = () => 8 * AV_BAR - 0.05; avStep(0.01)');
  assert.equal(g.run('booms.at(-1)[0]'), 49);
  g.run('muted = true; avTrackPos = () => 9 * AV_BAR - 0.05; avStep(0.01)');
  assert.equal(g.run('booms.length'), 2, 'silent while muted');
});

test('rumble without a track position: the B minor boom at the start with music on, else "rumble" every 2.2 s', () => {
  const withMusic = game();
  play(withMusic);
  stubBooms(withMusic, true);
  withMusic.run('s.y = 5000; s.av = {y: 0, t: 0}; avStep(0.05)');
  assert.deepEqual(withMusic.run('booms'), [[61.74, 0.05]]);
  assert.deepEqual(withMusic.sounds, []);

  const g = game();
  play(g);
  stubBooms(g, false);
  g.run('s.y = 100000; s.av = {y: 0, t: 0}');
  for (let i = 0; i < 100; i++) g.run('avStep(0.05)');
  assert.equal(g.sounds.filter((n) => n === 'rumble').length, 3, 'at 0.05, 2.25 and 4.45 s');
  assert.deepEqual(g.run('booms'), []);

  const quiet = game();
  play(quiet);
  stubBooms(quiet, true);
  quiet.run('muted = true');
  quiet.run('s.y = 5000; s.av = {y: 0, t: 0}; avStep(0.05)');
  assert.deepEqual(quiet.run('booms'), []);
});
