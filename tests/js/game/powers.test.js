'use strict';
// The carried powers: the chainsaw, rocks, the Beer Can, the bell, the
// Kippah; and the drink state each player keeps.
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

function game(opts = {}) {
  const g = skiGame(opts);
  g.run('W = 400; H = 260; s.x = 0; s.y = 5000 * M; s.v = 0;');
  return g;
}

const skier = (dx, dy, extra = '') => `s.npcs = [{ x: s.x + ${dx}, y: s.y + ${dy}, a: 0, vb: 80, crash: 0, burn: 0, dead: false, h: 0, vh: 0, c: 1 ${extra} }]`;

test('chainsaw: a kill pays 100 and a charge, a tree 50 and none; the charges text; empty does nothing', () => {
  const g = game();
  g.run('WP = "saw"; GOT.smokey = 1; firing = true;');
  assert.equal(g.run('chargesText()'), '5 charges left');
  g.run(skier(15, 17) + '; sawStep(0.01)');
  assert.equal(g.s('npcs[0].dead'), true);
  assert.equal(g.s('style'), 100);
  assert.equal(g.run('sawLeft()'), 4);
  assert.deepEqual(g.said('say2'), ['Rip and Tear! +100 \u00b7 4 charges left']);
  assert.equal(g.run('STAT.sawk'), 1);

  g.run(skier(0, -7) + '; sawStep(0.01)');
  assert.equal(g.s('npcs[0].dead'), false, 'more than 6 above is out of reach');
  g.put(0, 10, 5000 * 6 + 15, 'pt');
  g.run('sawStep(0.01)');
  assert.equal(g.run('!!s.cut.pt'), true);
  assert.equal(g.s('treesCut'), 1);
  assert.equal(g.s('style'), 150);
  assert.equal(g.run('sawLeft()'), 4, 'a tree uses no charge');
  assert.equal(g.said('say2')[1], 'Timber! +50 \u00b7 4 charges left');
  assert.equal(g.s('stumps.length'), 1);
  assert.equal(g.s('chips.length'), 34);

  g.run('s.sawC = 4');
  assert.equal(g.run('chargesText()'), '1 charge left');
  g.run(skier(0, 0) + '; s.gore = []; s.blood = []; sawStep(0.01)');
  assert.equal(g.said('say2')[2], 'Rip and Tear! +100 \u00b7 out of charges');
  assert.equal(g.s('gore.length'), 46);
  assert.equal(g.s('blood.length'), 14);
  g.run(skier(0, 0) + '; firing = true; sawStep(0.01)');
  assert.equal(g.s('npcs[0].dead'), false, 'out of charges: nothing happens');
  assert.equal(g.run('firing'), false, 'and firing stops');
  assert.equal(g.run('sawLive()'), false);
});

test('chainsaw kills: "robo" at 10, and at 10 or more on the first one-player kill after a two-player run', () => {
  const g = game({ keep: ['unlock'] });
  // The award as the achievements work gives it: refused in two-player runs.
  g.run('unlock = (id) => { if (NP !== 2) GOT[id] = 1; }; robotNews = () => { s.news = 1; }');
  g.run('WP = "saw"; GOT.smokey = 1; STAT.sawk = 8;');
  const kill = () => g.run(skier(0, 0) + '; s.sawC = 0; firing = true; sawStep(0.01)');
  kill();
  assert.equal(g.run('!!GOT.robo'), false);
  g.run('NP = 2');
  kill();
  assert.equal(g.run('STAT.sawk'), 10);
  assert.equal(g.run('!!GOT.robo'), false, 'refused in a two-player run');
  assert.ok(!g.s('news'), 'no robot message for robots that never come');
  g.run('NP = 1');
  kill();
  assert.equal(g.run('!!GOT.robo'), true);
  assert.equal(g.s('news'), 1);
});

test('rocks: a skier pays 25 once and lies down for 4 s; at most one throw per 0.22 s', () => {
  const g = game();
  g.run('WP = "snow"; GOT.far = 1; CHAR = "husky"; Math.random = () => 0.1;');
  g.run(skier(0, 40));
  // The pointer where the skier is, in view units; the 1.3 overshoot carries
  // the rock past him, so aim short.
  const at = g.run('[W / 2, H * VF + 40 / 1.3]');
  assert.equal(g.run(`throwSnow(${at[0]}, ${at[1]})`), true);
  assert.equal(g.run(`throwSnow(${at[0]}, ${at[1]})`), false, 'too soon');
  assert.deepEqual(g.said('sfx'), ['throw']);
  g.run('for (let i = 0; i < 120 && s.rk.length; i++) snowStep(1 / 60)');
  assert.equal(g.s('npcs[0].crash'), 4);
  assert.equal(g.s('style'), 25);
  assert.deepEqual(g.said('say2'), ['Evil Husky +25']);
  assert.equal(g.s('rkf.length'), 7);
  g.run('s.anim += 0.3; s.npcs[0].crash = 0');
  g.run(`throwSnow(${at[0]}, ${at[1]}); for (let i = 0; i < 120 && s.rk.length; i++) snowStep(1 / 60)`);
  assert.equal(g.s('npcs[0].crash'), 4, 'knocked down again');
  assert.equal(g.s('style'), 25, 'but paid once');
});

test('beer: 2 s holds drink a can each, at most 5; alcohol rises and falls at its rates; cans wear off', () => {
  const g = game();
  g.run('WP = "beer"; bac = 0; drunk = 0;');
  const hold = (sec) => g.run(`lmbDown = true; for (let i = 0; i < ${Math.round(sec * 100)}; i++) beerStep(0.01); lmbDown = false; beerStep(0.01);`);
  hold(1.9);
  assert.equal(g.run('drunk'), 0);
  hold(2.1);
  assert.equal(g.run('drunk'), 1, 'once per hold');
  assert.deepEqual(g.calls.filter((c) => c[0] === 'say'), [['say', 'Glug glug glug...', 2.5]]);
  for (let i = 0; i < 5; i++) hold(2.1);
  assert.equal(g.run('drunk'), 5, 'the sixth can leaves it at 5');
  assert.ok(g.calls.some((c) => c[0] === 'unlock' && c[1] === 'fivepm'));
  const b = g.run('bac');
  assert.ok(Math.abs(b - (0.025 / 1.5) * (1.9 + 6 * 2.1)) < 0.002, 'rises 0.025 / 1.5 a second while holding: ' + b);
  g.run('for (let i = 0; i < 290; i++) beerStep(0.01)');
  assert.ok(Math.abs(g.run('bac') - b) < 1e-12, 'nothing falls in the first 3 s');
  g.run('for (let i = 0; i < 300; i++) beerStep(0.01)');
  assert.ok(Math.abs(g.run('bac') - (b - (0.025 / 3) * 2.9)) < 0.0005, 'then 0.025 / 3 a second: ' + b + ' ' + g.run('bac'));
  g.run('for (let i = 0; i < 410; i++) beerStep(0.01)');
  assert.equal(g.run('drunk'), 4, 'the first can wears off after 10 s');
  g.run('for (let i = 0; i < 690; i++) beerStep(0.01)');
  assert.equal(g.run('drunk'), 4);
  g.run('for (let i = 0; i < 20; i++) beerStep(0.01)');
  assert.equal(g.run('drunk'), 3, 'the next after 7 s');
  g.run('lmbDown = true; for (let i = 0; i < 2000; i++) beerStep(0.01)');
  assert.equal(g.run('bac'), 0.3);
  assert.ok(g.calls.some((c) => c[0] === 'unlock' && c[1] === 'maxdrunk'));
  assert.match(g.doc.getElementById('c').style.filter, /^blur\(3\.50px\) saturate\(1\.35\)$/);
  g.run('beerReset()');
  assert.deepEqual(g.run('[bac, drunk, beerT, beerUp, soberT]'), [0, 0, 0, 0, 0]);
  assert.equal(g.doc.getElementById('c').style.filter, '');
});

test('the held buttons and the drink state are per player; losing focus lets go of both', () => {
  const g = game();
  g.run('NP = 2; PL[1] = fresh(); PL[1].mode = "play"; WP = "beer"; bac = 0.1; drunk = 2; lmbDown = true;');
  g.run('withP(1, () => { padSq = true; bac = 0.2; drunk = 1; })');
  assert.deepEqual(g.run('[bac, drunk, lmbDown, padSq]'), [0.1, 2, true, false]);
  assert.deepEqual(g.run('withP(1, () => [bac, drunk, lmbDown, padSq])'), [0.2, 1, false, true]);
  g.win.dispatchEvent(new g.win.Event('blur'));
  assert.deepEqual(g.run('[lmbDown, padSq, firing]'), [false, false, false]);
  assert.deepEqual(g.run('withP(1, () => [lmbDown, padSq, firing])'), [false, false, false]);
});

test('the bell rings only without another usable power; the Kippah answers fire with a verse', () => {
  const g = game();
  g.run('SCARF = "bell"; WP = "none"; bellRing(); WP = "beer"; bellRing(); s.lift = { i: 0 }; WP = "none"; bellRing()');
  assert.deepEqual(g.said('sfx'), ['bell']);
  g.run('s.lift = null; WP = "flame"; GOT.pyro = 1; HATX = "kippah"; kosherTry()');
  assert.equal(g.run('flameOk()'), false);
  assert.deepEqual(g.said('say2'), ['Tehillim 103:8']);
  g.run('HATX = "none"; kosherTry()');
  assert.equal(g.said('say2').length, 1);
  assert.equal(g.run('flameOk()'), true);
});

test('fire breath: 8 or 9 flames a step; a flame sets a skier alight; an airborne one marks a rider', () => {
  const g = game();
  g.run('WP = "flame"; GOT.pyro = 1; firing = true; s.v = 100; Math.random = () => 0.6;');
  g.run(skier(2, 10) + '; fireStep(1 / 60)');
  assert.equal(g.s('fl.length'), 9);
  g.run('for (let i = 0; i < 3; i++) fireStep(1 / 60)');
  assert.equal(g.s('npcs[0].burn'), 1.6);
  g.run('firing = false; for (let i = 0; i < 60; i++) fireStep(1 / 60)');
  assert.equal(g.s('fl.length'), 0, 'flames live under 0.44 s');
  const c = g.run('s.y = 600; s.anim = 0; chairsNear()[0]');
  g.run(`s.fl = [{ x: ${c.x}, y: ${c.y} + 5, h: 20, vx: 0, vy: 0, vh: 0, a: 0, m: 1, ph: 0, air: true }]; s.npcs = []; fireStep(0.01)`);
  assert.ok(Math.abs(g.run(`s.lb[${JSON.stringify(c.k)}].t`) - 0.59) < 1e-9, 'falls 0.6 s after the hit');
  assert.equal(g.s('style'), 250);
  assert.ok(g.said('say2').includes('Flying inferno! +250'));
  g.run('for (let i = 0; i < 61; i++) fireStep(0.01)');
  assert.equal(g.run(`s.lb[${JSON.stringify(c.k)}].fallen`), true, 'the rider falls after 0.6 s');
  assert.equal(g.s('npcs[0].burn'), 1.3);
});
