'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const STEPS = ['update', 'foxStep', 'fireStep', 'sawStep', 'snowStep', 'signStep', 'rescueWatch', 'heliStep',
  'rescueStep', 'grenadeStep', 'thunderStep', 'rainStep', 'birdStep', 'audioTick'];

// A returning player: no welcome dialog in the way.
function game(extra = {}, opts = {}) {
  return loadGame(Object.assign({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) }, opts));
}

function stubSteps(g, log) {
  for (const n of STEPS) g.win[n] = (dt) => log.push([n, g.run('cp'), dt]);
  g.win.draw = () => log.push(['draw']);
  g.win.hud = () => log.push(['hud']);
}

test('a step is capped at 0.05 s however late the frame comes', () => {
  const g = game();
  const dts = [];
  g.win.update = (dt) => dts.push(dt);
  const t0 = g.clock.t;
  g.frame(t0 + 16);
  g.frame(t0 + 16 + 2000);
  g.frame(t0 + 2032);
  assert.equal(dts.length, 3);
  assert.ok(Math.abs(dts[0] - 0.016) < 1e-9);
  assert.equal(dts[1], 0.05);
  assert.ok(Math.abs(dts[2] - 0.016) < 1e-9);
});

test('one step calls the simulation in order; player 2 runs without thunder and sound', () => {
  const one = game();
  const log = [];
  stubSteps(one, log);
  one.frame(one.clock.t + 10);
  assert.deepEqual(log.map((l) => l[0]), STEPS.concat(['draw', 'hud']));

  const two = game({ 'dozizoza-players': '2' });
  const log2 = [];
  stubSteps(two, log2);
  two.frame(two.clock.t + 10);
  const p2 = log2.filter((l) => l[1] === 1).map((l) => l[0]);
  assert.deepEqual(p2, STEPS.filter((n) => n !== 'thunderStep' && n !== 'audioTick'));
  assert.equal(two.run('cp'), 0);
});

test('while paused drawing goes on and nothing moves', () => {
  const g = game();
  const log = [];
  stubSteps(g, log);
  g.doc.getElementById('go').click();
  g.run('pauseGame()');
  assert.equal(g.run('PAUSED'), true);
  for (let i = 1; i <= 3; i++) g.frame(g.clock.t + 16 * i);
  assert.deepEqual(log.map((l) => l[0]), ['draw', 'hud', 'draw', 'hud', 'draw', 'hud']);
  assert.equal(g.doc.getElementById('bRR').hidden, false, 'Reset Run shows while paused');
  g.doc.getElementById('bRG').click();
  assert.equal(g.run('PAUSED'), false);
  assert.equal(g.doc.getElementById('ov').hidden, true);
});

test('an exception while drawing is logged once and the loop goes on', () => {
  const g = game();
  let steps = 0;
  g.win.update = () => steps++;
  g.win.draw = () => { throw new Error('bad sprite'); };
  for (let i = 1; i <= 4; i++) g.frame(g.clock.t + 16 * i);
  assert.equal(steps, 4);
  assert.equal(g.raf.length, 1);
  assert.equal(g.logs.filter((l) => l[0] === 'error').length, 1);
});

test('withP swaps player 2 in and restores player 1 even when the code throws', () => {
  const g = game({ 'dozizoza-players': '2', 'dozizoza-p2gear': '["none","red","none","none","husky","none"]' });
  g.run('SKI = "green"; firing = true; STAT.tricks = 5;');
  assert.throws(() => g.run('withP(1, () => { firing = false; STAT.tricks = 99; s.x = 7; throw new Error("boom"); })'));
  assert.deepEqual(g.run('[cp, SKI, firing, STAT.tricks, s === PL[0], PL[1].x]'), [0, 'green', true, 5, true, 7]);
  assert.deepEqual(g.run('withP(1, () => [cp, SKI, firing, STAT === STAT2, STAT.tricks])'), [1, 'red', false, true, 99]);
  assert.equal(g.run('withP(0, () => cp)'), 0);
});

test("player 2's runs never touch player 1's profile", () => {
  const g = game({ 'dozizoza-players': '2' });
  const before = g.store.get('dozizoza-profiles');
  g.run('withP(1, () => { GOT.air = 1; STAT.tricks = 3; saveProfile(); })');
  assert.equal(g.store.get('dozizoza-profiles'), before);
});

test('start arms fresh runs: turbo, frags carried, reset drops them, player 2 never sets records', () => {
  const g = game({ 'dozizoza-turbo': 'on', 'dozizoza-players': '2' });
  g.doc.getElementById('go').click();
  assert.deepEqual(g.run('[PL[0].mode, PL[0].v, PL[0].fast, PL[0].noBest, PL[1].mode, PL[1].noBest, PL[1].gren]'),
    ['play', 360, true, 1, 'play', 1, 0]);
  g.run('PL[0].gren = 3; PL[0].mode = "over"; PL[1].mode = "over"; goP(0)');
  assert.deepEqual(g.run('[PL[0].mode, PL[0].gren]'), ['play', 3]);
  g.run('PL[0].gren = 2; pauseGame(); resetRun()');
  assert.deepEqual(g.run('[PAUSED, PL[0].mode, PL[0].gren]'), [false, 'play', 0]);
});

test('two players: a start request restarts only a finished player while the other skis', () => {
  const rows = [
    ['over', 'play', 'restart'],
    ['over', 'crashing', 'restart'],
    ['over', 'over', 'start'],
    ['idle', 'idle', 'start'],
    ['play', 'over', 'nothing'],
    ['crashing', 'idle', 'nothing'],
  ];
  for (const [me, other, want] of rows) {
    const g = game({ 'dozizoza-players': '2' });
    g.run(`PL[1].mode = ${JSON.stringify(me)}; PL[1].y = 50; PL[0].mode = ${JSON.stringify(other)}; PL[0].y = 40;`);
    g.run('goP(1)');
    const got = g.run('[PL[0].mode, PL[0].y, PL[1].mode, PL[1].y]');
    const result = got[3] === 0 && got[1] === 0 ? 'start' : got[3] === 0 ? 'restart' : 'nothing';
    assert.equal(result, want, me + ' / ' + other);
  }
});

test('switching to one player in the middle of a run ends both and shows the start screen', () => {
  const g = game({ 'dozizoza-players': '2' });
  g.doc.getElementById('go').click();
  g.run('pauseGame()');
  g.run('setPlayers(1)');
  assert.deepEqual(g.run('[NP, PAUSED, PL[0].mode, PL[1].mode]'), [1, false, 'idle', 'idle']);
  assert.equal(g.doc.body.classList.contains('two'), false);
  assert.deepEqual(['ov', 'col', 'stp'].map((id) => g.doc.getElementById(id).hidden), [false, false, true]);
  assert.equal(g.doc.getElementById('go').textContent, 'Start (Space)');
  assert.equal(g.store.get('dozizoza-players'), '1');
});

test('the settings button opens settings, pauses a run, and closes panels again', () => {
  const g = game();
  const $ = (id) => g.doc.getElementById(id);
  $('bT').click();
  assert.deepEqual([$('stp').hidden, $('bRR').hidden, $('col').hidden, g.run('PAUSED')], [false, true, true, false]);
  $('bT').click();
  assert.deepEqual([$('stp').hidden, $('col').hidden], [true, false]);
  $('go').click();
  $('bT').click();
  assert.deepEqual([g.run('PAUSED'), $('stp').hidden, $('bRR').hidden, $('ov').hidden], [true, false, false, false]);
  g.advance(60);
  assert.equal($('bT').classList.contains('on'), true);
  $('bSw').click();
  assert.deepEqual([$('stp').hidden, $('prp').hidden], [true, false]);
  $('bT').click();
  assert.deepEqual([g.run('PAUSED'), $('prp').hidden, $('ov').hidden], [false, true, true]);
  g.advance(60);
  assert.equal($('bT').classList.contains('on'), false);
});

test('settings opened over the welcome dialog bring it back when closed', () => {
  const g = loadGame();
  const $ = (id) => g.doc.getElementById(id);
  $('bT').click();
  assert.deepEqual([$('wlc').hidden, $('stp').hidden], [true, false]);
  $('bRG').click();
  assert.deepEqual([$('wlc').hidden, $('stp').hidden, $('col').hidden], [false, true, true]);
});

test('quit: the second click within 5 s closes; after that no frame runs', () => {
  let calls = [];
  const g = game({}, {
    before(win) {
      win.__VESSA__ = {
        window: { getCurrentWindow: () => ({ close: () => { calls.push('window.close'); return Promise.reject('no'); } }) },
        core: { invoke: (cmd) => { calls.push(cmd); throw new Error('refused'); } },
      };
    },
  });
  const q = g.doc.getElementById('bQt');
  g.run('pauseGame()');
  q.click();
  assert.equal(q.textContent, 'Return to Desktop?');
  g.advance(5001);
  assert.equal(q.textContent, 'Quit');
  q.click();
  assert.equal(q.textContent, 'Return to Desktop?', 'a click after 5 s only arms again');
  assert.equal(g.run('QUIT'), false);

  let draws = 0;
  g.win.draw = () => draws++;
  g.advance(1000);
  q.click();
  assert.equal(g.run('QUIT'), true);
  assert.deepEqual(calls, ['window.close', 'plugin:window|close']);
  assert.deepEqual(g.closes, ['close', 'close']);
  g.frame(g.clock.t + 16);
  assert.equal(draws, 0);
  assert.equal(g.raf.length, 0, 'the loop is not scheduled again');
  g.advance(249);
  assert.equal(g.doc.getElementById('bye'), null);
  g.advance(1);
  const bye = g.doc.getElementById('bye');
  assert.ok(bye.textContent.includes('Thanks for playing Ombel Hollen!'));
  assert.ok(bye.textContent.includes('You can close this tab now.'));
  assert.equal(bye.querySelector('button').textContent, 'Play again');
  assert.equal(g.doc.getElementById('ov'), null);
});

test('photos are named after the local date and time', () => {
  const g = game({}, { now: new Date(2026, 0, 5, 7, 8, 9).getTime() - 1000 });
  const names = [];
  g.win.HTMLAnchorElement.prototype.click = function click() { names.push(this.download); };
  g.run('takePhoto()');
  assert.equal(names.length, 1);
  assert.match(names[0], /^ombel-hollen-\d{8}-\d{6}\.png$/);
  assert.equal(names[0], 'ombel-hollen-20260105-070809.png');
});

test('resize: view sizes for one and two players', () => {
  const g = game({}, { width: 1200, height: 780 });
  assert.deepEqual(g.run('[PIX, U, FWD, W, H]'), [3, 3, 400, 400, 260]);
  assert.equal(g.doc.getElementById('c').width, 1200);
  g.run('setPlayers(2)');
  assert.deepEqual(g.run('[FWD, W, OC.length, OC[0].width]'), [400, 200, 2, 600]);
  assert.equal(g.doc.documentElement.style.getPropertyValue('--uis'), '1.000');
});
