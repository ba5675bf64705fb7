'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

function game(extra = {}) {
  const g = loadGame({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) });
  g.win.say = () => {};
  g.win.say2 = () => {};
  return g;
}

const best = (g, k) => JSON.parse(g.store.get('dozizoza-' + k) || 'null');

// Starts a run in the given world, sets where it ended and ends it.
function runTo(g, { world = 'classic', turbo = false, y, t = 100, style = 0, name }) {
  if (name) g.doc.getElementById('nm').value = name;
  g.run('WORLD = {mode: "' + world + '", custom: "42"}; TURBO = ' + turbo);
  g.doc.getElementById('go').click();
  g.run('s.y = ' + y + '; s.t = ' + t + '; s.style = ' + style + '; over("crash")');
}

test('records: which runs touch the all-time bests and which their daily best', () => {
  const day = 'normal|Daily 2026-12-18';
  const cases = [
    // run, expected Normal best, expected daily best, result line
    [{ y: 6000 }, { dist: 1000, style: 1000, name: 'Kim' }, undefined, 'New high score, Kim!'],
    [{ y: 6000, turbo: true }, null, undefined, ''],
    [{ y: 6000, world: 'custom' }, null, undefined, ''],
    [{ y: 6000, world: 'daily' }, null, { dist: 1000, pts: 1000, name: 'Kim' }, 'New best for Daily 12/18/2026, Kim!'],
  ];
  for (const [run, normal, daily, line] of cases) {
    const g = game();
    runTo(g, run);
    assert.deepEqual(best(g, 'best-normal'), normal || { dist: 0, style: 0, name: '' }, JSON.stringify(run));
    assert.deepEqual((best(g, 'seedbest') || {})[day], daily, JSON.stringify(run));
    assert.equal(g.doc.getElementById('ovR').textContent, line);
    assert.equal(g.doc.getElementById('ovH').textContent, 'Wipeout!');
    assert.equal(g.doc.getElementById('go').textContent, 'Restart run (Space)');
    assert.equal(g.doc.getElementById('sts').hidden, false);
  }
});

test('the high-score name goes with the best distance; the score may come from another run', () => {
  const g = game();
  runTo(g, { y: 6000, t: 1000 });
  runTo(g, { y: 3000, t: 1000, style: 5000, name: 'Ann' });
  assert.deepEqual(best(g, 'best-normal'), { dist: 1000, style: 5500, name: 'Kim' });
  assert.equal(g.doc.getElementById('ovR').textContent, '', 'a better score alone is no new high score');

  // A Daily run's best keeps its own name and points the same way.
  runTo(g, { world: 'daily', y: 1200, t: 1000, style: 9000, name: 'Bo' });
  runTo(g, { world: 'daily', y: 2400, t: 1000, name: 'Cy' });
  assert.deepEqual(best(g, 'seedbest')['normal|Daily 2026-12-18'], { dist: 400, pts: 9200, name: 'Cy' });
});

test('two players: player 2 never records, player 1 does; the result comes once both are done', () => {
  const g = game({ 'dozizoza-players': '2' });
  g.doc.getElementById('go').click();
  g.run('withP(1, () => { s.y = 12000; s.t = 100; over("crash"); })');
  assert.equal(g.store.get('dozizoza-best-normal'), undefined);
  const wp2 = g.doc.getElementById('wp2');
  assert.equal(wp2.hidden, false);
  assert.equal(wp2.textContent, 'Wipeout!2,000m \u00b7 2,000 pts \u00b7 1:40.00');
  assert.equal(g.doc.getElementById('ov').hidden, true, 'player 1 still skis');

  g.run('s.y = 600; s.t = 100; over("avalanche")');
  assert.deepEqual(best(g, 'best-normal'), { dist: 100, style: 100, name: 'Kim' });
  assert.equal(wp2.hidden, true);
  assert.equal(g.doc.getElementById('ovH').textContent, 'Player 2 wins!');
  assert.equal(g.doc.getElementById('ovC').textContent, 'Press Space or X to race again.');
  assert.equal(g.doc.getElementById('go').textContent, 'Race again (Space)');
  const cols = [...g.doc.querySelectorAll('#stsb > .stcol')];
  assert.deepEqual(cols.map((c) => c.querySelector('h3').textContent), ['Player 1', 'Player 2']);
  assert.match(cols[0].textContent, /Ended byAvalanche/);
  assert.match(cols[1].textContent, /Score2,000/);
  assert.equal(g.run('cp'), 0);
});

test('the card shows optional rows only when they hold something, names only as text', () => {
  const g = game();
  g.doc.getElementById('go').click();
  g.run('s.y = 600; s.t = 10; s.tricks = 2; s.bestCombo = 1; s.hops = 0; s.nearMiss = 3; s.airT = 0.04;' +
    ' s.endBy = "Rock"; s.achRun = ["<b>Air</b> & Time"]; over("crash")');
  const rows = [...g.doc.querySelectorAll('#stsb .stg .str')].map((r) => r.textContent);
  assert.deepEqual(rows, ['Ended byRock', 'Average speed10.0m/s', 'Trick points0', 'Speed bonus\u00d71.00',
    'Tricks landed2', 'Near misses3']);
  const ach = g.doc.querySelector('#stsb .sta');
  assert.equal(ach.querySelector('h4').textContent, 'Achievements unlocked (1)');
  assert.equal(ach.querySelector('.str').textContent, '\u2713 bAir/b  Time');
  assert.equal(ach.querySelector('b'), null);
});

test('High Scores: the main records, then the six newest daily bests; reset empties them', () => {
  const sb = {};
  for (let d = 10; d <= 17; d++) sb[(d % 2 ? 'pro' : 'normal') + '|Daily 2026-12-' + d] = { dist: d, pts: d * 10, name: d === 17 ? '' : 'P' + d };
  const g = game({
    'dozizoza-best': JSON.stringify({ dist: 900, style: 4321, name: '<i>Ann</i>' }),
    'dozizoza-seedbest': JSON.stringify(sb),
  });
  g.run('renderHS()');
  const blocks = [...g.doc.querySelectorAll('#hsl .hsbk')].map((b) => [b.querySelector('h3').textContent,
    ...[...b.querySelectorAll('.hsr')].map((r) => r.lastChild.textContent)]);
  assert.deepEqual(blocks.slice(0, 3), [
    ['Normal', 'Classic', '\u2014', '0m', '0'],
    ['Professional', 'Classic', '<i>Ann</i>', '900m', '4,321'],
    ['Daily Runs (Pro)', 'Daily 12/17/2026', '\u2014', '17m', '170'],
  ]);
  assert.deepEqual(blocks.slice(3).map((b) => b[1]), ['Daily 12/16/2026', 'Daily 12/15/2026', 'Daily 12/14/2026',
    'Daily 12/13/2026', 'Daily 12/12/2026']);

  g.doc.getElementById('go').click();
  g.run('resetHS()');
  assert.deepEqual(best(g, 'best'), { dist: 0, style: 0, name: '' });
  assert.deepEqual(best(g, 'best-normal'), { dist: 0, style: 0, name: '' });
  assert.deepEqual(best(g, 'seedbest'), {});
  assert.equal(g.run('s.noBest'), 1);
  assert.equal(g.run('HI === HIN'), true);
  assert.equal(g.doc.querySelectorAll('#hsl .hsbk').length, 2);
});

test('the reset runs only after the button was held for 10 s', () => {
  const g = game({ 'dozizoza-best': JSON.stringify({ dist: 900, style: 1, name: 'Ann' }) });
  const b = g.doc.getElementById('bRH');
  const ev = (type, init = {}) => {
    const e = new g.win.MouseEvent(type, Object.assign({ bubbles: true, cancelable: true, button: 0 }, init));
    Object.defineProperty(e, 'pointerId', { value: 1 });
    b.dispatchEvent(e);
    return e;
  };
  const stored = () => best(g, 'best').dist;

  ev('pointerdown');
  assert.equal(b.textContent, 'Keep holding... 10.0 s');
  g.advance(150);
  assert.equal(b.textContent, 'Keep holding... 9.9 s');
  g.advance(9750);
  ev('pointerup');
  assert.equal(b.textContent, 'Reset High Scores');
  g.advance(1000);
  assert.equal(stored(), 900, 'a release at 9.9 s changes nothing');

  ev('pointerdown', { button: 2 });
  assert.equal(b.textContent, 'Reset High Scores', 'only the primary button arms it');

  ev('pointerdown');
  g.advance(3000);
  ev('lostpointercapture');
  g.advance(8000);
  assert.equal(stored(), 900, 'a lost capture stops it');

  let seen = 0;
  g.win.addEventListener('keydown', () => seen++);
  for (const key of [' ', 'Enter']) {
    const k = new g.win.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    b.dispatchEvent(k);
    assert.equal(k.defaultPrevented, true);
  }
  assert.equal(seen, 0, 'Space and Enter on the button reach nothing');

  ev('pointerdown');
  g.advance(9950);
  assert.equal(stored(), 900);
  g.advance(50);
  assert.equal(stored(), 0, 'the action runs at 10 s');
  assert.equal(b.textContent, 'Reset High Scores');
});
