'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

// A live run with the sibling calls recorded. `obstacles` replaces the
// world's grid with a small fixture: [kind, x, y] relative to the player.
function game(opts = {}) {
  const g = loadGame({ store: Object.assign({ 'dozizoza-name': 'Kim' }, opts.store || {}) });
  g.log = [];
  g.win.say = (t) => g.log.push(['say', t]);
  g.win.say2 = (t) => g.log.push(['say', t]);
  g.win.sfx = (n) => g.log.push(['sfx', n]);
  g.win.unlock = (id) => g.log.push(['unlock', id]);
  g.doc.getElementById('go').click();
  g.run('s.x = 1000; s.y = 30000; s.v = 0');
  if (opts.obstacles) {
    const list = opts.obstacles.map(([t, dx, dy], i) => ({ t, x: 1000 + dx, y: 30000 + dy, k: 'f' + i }));
    g.run('var FIX = ' + JSON.stringify(list));
    g.win.obs = (cx, cy) => g.run('FIX').find((o) => Math.floor(o.x / 44) === cx && Math.floor(o.y / 64) === cy) || null;
  }
  return g;
}

// Math.random in the page returns these values in turn, then 0.5.
function rand(g, values) {
  const q = values.slice();
  g.win.Math.random = () => (q.length ? q.shift() : 0.5);
}

function addNpc(g, fields) {
  g.run('s.npcs.push(Object.assign(npcNew(), ' + JSON.stringify(fields) + '))');
  return g.run('s.npcs.length - 1');
}

function steps(g, fn, secs, dt = 0.05) {
  g.run('for (let i = 0; i < ' + Math.round(secs / dt) + '; i++) ' + fn + '(' + dt + ')');
}

test('other skiers appear at odds dt/14 below the view, never with two players or near the sea', () => {
  const cases = [
    // random draw, players, player y, skiers afterwards
    [0.05 / 14 - 1e-6, 1, 30000, 1],
    [0.05 / 14 + 1e-6, 1, 30000, 0],
    [0, 2, 30000, 0],
    [0, 1, 99990 * 6, 0],
  ];
  for (const [r, np, y, want] of cases) {
    const g = game({ store: { 'dozizoza-players': String(np) } });
    g.run('s.y = ' + y);
    rand(g, [r]);
    g.run('npcStep(0.05)');
    assert.equal(g.run('s.npcs.length'), want, JSON.stringify([r, np, y]));
    if (!want) continue;
    const [dx, dy] = g.run('[s.npcs[0].x - s.x, s.npcs[0].y - s.y]');
    assert.ok(Math.abs(dx) <= 0.65 * g.run('W'));
    assert.ok(dy > g.run('H * 0.7 + 43') && dy < g.run('H * 0.7 + 75'), 'just below the view: ' + dy);
  }
  const g = game();
  addNpc(g, { y: 30010 });
  g.run('s.y = 99990 * 6; npcStep(0.05)');
  assert.equal(g.run('s.npcs.length'), 0, 'all go at the beach');
});

test('skiers go above the front, after 4 s out of view, at once when far away', () => {
  const g = game();
  rand(g, Array(400).fill(0.5));
  const down = 1e9;
  // Lying still, so only the rule under test takes them off the list.
  addNpc(g, { y: 30100, crash: down, fs: 1, ft: 1 });
  g.run('s.av = {y: 30101.9, t: 0}; npcStep(0.05)');
  assert.equal(g.run('s.npcs.length'), 1, 'the front 1.9 below keeps it');
  g.run('s.av.y = 30102.1; npcStep(0.05)');
  assert.equal(g.run('s.npcs.length'), 0, 'the front 2.1 below takes it');
  g.run('s.av = null');

  const H = g.run('H');
  const W = g.run('W');
  addNpc(g, { x: 1000, y: 30000 - 0.5 * H, crash: down, fs: 1, ft: 1, tag: 'out' });
  addNpc(g, { x: 1000, y: 30000 - 2.1 * H, crash: down, fs: 1, ft: 1, tag: '2H' });
  addNpc(g, { x: 1000, y: 30000 + 3.1 * H, crash: down, fs: 1, ft: 1, tag: '3H' });
  addNpc(g, { x: 1000 + 3.1 * W, y: 30000, crash: down, fs: 1, ft: 1, tag: '3W' });
  addNpc(g, { x: 1000, y: 30050, crash: down, fs: 1, ft: 1, tag: 'seen' });
  const tags = () => g.run('s.npcs.map((n) => n.tag).sort().join()');
  g.run('npcStep(0.05)');
  assert.equal(tags(), 'out,seen', 'far ones go at once');
  steps(g, 'npcStep', 3.9);
  assert.equal(tags(), 'out,seen');
  steps(g, 'npcStep', 0.1);
  assert.equal(tags(), 'seen', 'gone after 4 s out of view');
});

test('a tree downs a skier for good, a rock hit for 4 s; ramps launch it once', () => {
  const g = game({ obstacles: [[0, 0, 200], [4, 300, 200]] });
  rand(g, Array(1000).fill(0.5));
  g.run('s.y = 30150');
  const tree = addNpc(g, { x: 1002, y: 30199, a: 0, t: 9 });
  steps(g, 'npcStep', 0.05);
  assert.equal(g.run('s.npcs[' + tree + '].crash'), 1e9);
  steps(g, 'npcStep', 60);
  assert.equal(g.run('s.npcs[' + tree + '].crash'), 1e9, 'never gets up');

  g.run('s.npcs = []; s.y = 30000');
  const rock = addNpc(g, { x: 1010, y: 30010, crash: 4, a: 0.4, t: 9 });
  const up = g.run('(() => { let k = 0; while (s.npcs[' + rock + '].crash > 0) { npcStep(0.05); k++; } return [k, s.npcs[' + rock + '].a]; })()');
  assert.ok(up[0] >= 80 && up[0] <= 81, 'up after 4 s: ' + up[0] + ' steps');
  assert.equal(up[1], 0, 'stands up heading down');

  g.run('s.npcs = []');
  const jumper = addNpc(g, { x: 1302, y: 30197, a: 0, t: 9 });
  steps(g, 'npcStep', 0.05);
  const n = g.run('s.npcs[' + jumper + ']');
  assert.equal(n.bk, 'f1');
  assert.ok(Math.abs(n.vh - (120 - 300 * 0.05)) < 1e-9 && n.h > 0);
  steps(g, 'npcStep', 0.8);
  g.run('s.npcs[0].y = 30197; s.npcs[0].x = 1302');
  steps(g, 'npcStep', 0.05);
  assert.ok(g.run('s.npcs[0].vh') <= 0, 'the ramp jumped last does not launch again');
});

test('skiers steer away from what lies ahead', () => {
  for (const [dx, want] of [[4, -0.85], [-4, 0.85]]) {
    const g = game({ obstacles: [[0, dx, 220]] });
    rand(g, Array(100).fill(0.5));
    const i = addNpc(g, { x: 1000, y: 30200, a: 0, t: 9 });
    steps(g, 'npcStep', 0.05);
    const n = g.run('s.npcs[' + i + ']');
    assert.deepEqual([n.target, n.t], [want, 0.6], 'obstacle ' + (dx > 0 ? 'right' : 'left'));
    assert.ok(Math.sign(n.a) === Math.sign(want));
  }
});

test('a skier burnt to death counts for "chef" at 4 or more', () => {
  for (const [before, awarded] of [[2, false], [3, true], [6, true]]) {
    const g = game();
    g.run('STAT.cooked = ' + before);
    addNpc(g, { y: 30100, burn: 0.02 });
    g.run('npcStep(0.05)');
    assert.deepEqual(g.run('[s.npcs[0].dead, STAT.cooked, s.cookedRun]'), [true, before + 1, 1]);
    assert.equal(g.log.some((l) => l[1] === 'chef'), awarded, 'count ' + (before + 1));
    assert.equal(JSON.parse(g.store.get('dozizoza-profiles')).kim.stat.cooked, before + 1);
  }
});

test('robots: the Skiers setting cycles, is stored and decides who is a robot', () => {
  const g = game();
  assert.equal(g.run('robotOf({rm: true})'), false, 'not before the feat');
  g.run('GOT.robo = 1');
  const b = g.doc.getElementById('bRob');
  const seen = [];
  for (let i = 0; i < 3; i++) {
    g.run('robotBtn()');
    seen.push([b.textContent, g.store.get('dozizoza-robots'), g.run('robotOf({rm: false})'), g.run('robotOf({rm: true})'),
      g.run('robotLift({rb: 0.2})'), g.run('robotLift({rb: 0.4})')]);
  }
  assert.deepEqual(seen, [
    ['Skiers: Humans', 'humans', false, false, false, false],
    ['Skiers: Mix', 'mix', false, true, true, false],
    ['Skiers: Robots', 'robots', true, true, true, true],
  ]);
  g.run('robotNews()');
  assert.deepEqual(g.log.at(-1), ['say', 'The skiers have been replaced by robots!']);
  for (let i = 0; i < 10; i++) g.run('robKill({rm: false})');
  assert.ok(g.log.some((l) => l[1] === 'vodi'));
});

// A skier down for good beside the player, who stands still.
function bodyBeside(g, fields = {}) {
  rand(g, Array(2000).fill(0.7));
  return addNpc(g, Object.assign({ x: 1010, y: 30005, crash: 1e9, fs: 1, ft: 1 }, fields));
}

const watch = (g, secs, v = 0) => g.run('for (let i = 0; i < ' + Math.round(secs / 0.05) + '; i++) { s.v = ' + v +
  '; npcStep(0.05); rescueWatch(0.05); rescueStep(0.05); }');

test('a rescue comes after 10 s beside a body, never while moving or while another is under way', () => {
  const g = game();
  bodyBeside(g);
  watch(g, 11, 5);
  assert.equal(g.run('s.rsc || null'), null, 'never at 5 units/s');
  watch(g, 9.9, 4.9);
  assert.equal(g.run('s.rsc || null'), null);
  watch(g, 0.1, 4.9);
  const r = g.run('({x: s.rsc.x - s.x, y: s.rsc.y - s.y, dir: s.rsc.dir, side: s.rsc.side, drone: s.rsc.drone})');
  assert.deepEqual([r.dir, r.side, r.drone], [-1, 1, false]);
  // It started at x + 0.9 W, y - 0.2 H and has flown one step since.
  assert.ok(Math.hypot(r.x - 0.9 * g.run('W'), r.y + 0.2 * g.run('H')) <= 125 * 0.05 + 1e-9, JSON.stringify(r));
  assert.deepEqual(g.log.filter((l) => l[1] === 'heli' || /dispatched/.test(l[1])),
    [['sfx', 'heli'], ['say', 'Helicopter dispatched for the fallen skier']]);

  const busy = game();
  bodyBeside(busy);
  busy.run('s.rsc = {x: 0, y: 0, ph: "go", body: {}, dying: 1}');
  watch(busy, 12);
  assert.equal(busy.run('s.rscW || 0'), 0, 'no waiting while a rescue is under way');

  const robot = game();
  robot.run('GOT.robo = 1');
  bodyBeside(robot);
  watch(robot, 10);
  assert.equal(robot.run('s.rsc.drone'), true);
  assert.ok(robot.log.some((l) => l[1] === 'A drone is coming for the fallen robot'));
});

test('the rescue flies in, hoists the body and leaves with it on its own side', () => {
  const g = game();
  const i = bodyBeside(g);
  g.run('rescueStart(s.npcs[' + i + '])');
  const gap = () => g.run('Math.hypot(s.rsc.x - s.npcs[' + i + '].x, s.rsc.y - s.npcs[' + i + '].y - 4)');
  const d0 = gap();
  g.run('rescueStep(0.05)');
  assert.ok(Math.abs(d0 - gap() - 125 * 0.05) < 1e-9, 'full speed when far');
  g.run('s.rsc.x = s.npcs[' + i + '].x + 10; s.rsc.y = s.npcs[' + i + '].y + 4; rescueStep(0.05)');
  assert.ok(Math.abs(10 - gap() - 2.2 * 10 * 0.05) < 1e-9, 'slows to 2.2 times the distance near it');
  g.run('for (let k = 0; k < 40 && s.rsc.ph === "go"; k++) rescueStep(0.05)');
  assert.equal(g.run('s.rsc.ph'), 'lift');
  const rise = [];
  for (const t of [0.5, 1.1, 1.7]) {
    g.run('while (s.rsc.t < ' + t + ' - 1e-9) rescueStep(0.05)');
    rise.push(Math.round(g.run('s.npcs[' + i + '].rise') * 1000) / 1000);
  }
  assert.deepEqual(rise, [0, 17, 34]);
  assert.equal(g.run('s.rsc.ph'), 'leave');
  const out = g.run('(() => { let last = 0; while (s.rsc) { last = s.rsc.x - s.x; rescueStep(0.05); } return last; })()');
  assert.ok(out > 0.7 * g.run('W') - 7 && out <= 0.7 * g.run('W'), 'leaves 0.7 W out: ' + out);
  assert.equal(g.run('s.npcs.length'), 0, 'taken away with it');

  const h = game();
  const j = bodyBeside(h);
  h.run('rescueStart(s.npcs[' + j + ']); s.npcs.splice(' + j + ', 1); rescueStep(0.05)');
  assert.equal(h.run('s.rsc'), null, 'ends when the body goes');
});
