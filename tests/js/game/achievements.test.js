'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const M = 6;

function game(extra = {}, opts = {}) {
  return loadGame(Object.assign({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) }, opts));
}

// A live one-player run with the game's own step stubbed out, so only the
// award code moves.
function live(extra, opts) {
  const g = game(extra, opts);
  g.win.update = () => {};
  g.run('start()');
  return g;
}

const got = (g, id) => g.run(`!!GOT[${JSON.stringify(id)}]`);
const stored = (g) => JSON.parse(g.store.get('dozizoza-profiles')).kim;

// [id, setup that falls just short, setup that awards], each run in the page
// on a live run; `ach` is checkAch on the run record unless a call is given.
const ach = (code) => `${code}; checkAch(0.01)`;
const dist = (id, m, pro) => [id, ach(`${pro ? 's.diff = "pro"; ' : ''}s.y = ${m * M - 1}`),
  ach(`${pro ? 's.diff = "pro"; ' : ''}s.y = ${m * M}`)];
const stat = (id, k, goal) => [id, ach(`STAT.${k} = ${goal - 1}`), ach(`STAT.${k} = ${goal}`)];
const direct = (id) => [id, null, `unlock("${id}")`];
const tricks = (name, k, goal) => `STAT.${k} = ${goal}; trickDone("${name}")`;
const speed = (v) => `s.v = ${v}; for (let i = 0; i < 31; i++) checkAch(0.1)`;
const close = (more) => `s.av = { y: s.y - 30, t: 0 }; checkAch(4.9)${more ? '; checkAch(0.1)' : ''}`;
const codeAll = '["plimbert"].forEach((w) => { document.getElementById("code").value = w; redeemCode(); })';
const flags38 = 'FLAGS.slice(0, 38).forEach((f) => setFlag(f.id))';

const TABLE = [
  dist('hollen', 2500), dist('legend', 10000), dist('peak', 15000), dist('gold', 25000),
  dist('boarders', 35000), dist('space', 50000), dist('mlegend', 100000),
  dist('far', 10000, true), dist('whitefri', 100000, true),
  ['close', close(false), close(true)],
  direct('buried'),
  ['style', ach('s.style = 2499'), ach('s.style = 2500')],
  ['style2', ach('s.style = 4999'), ach('s.style = 5000')],
  ['style3', ach('s.style = 19999'), ach('s.style = 20000')],
  ['style4', ach('s.style = 49999'), ach('s.style = 50000')],
  direct('air'),
  ['flip', 's.tricks = 9; trickDone("360 Spin")', 's.tricks = 10; trickDone("360 Spin")'],
  ['hat', 'trickDone("Backflip"); trickDone("Backflip"); trickDone("Front Flip"); trickDone("Backflip")',
    'trickDone("Backflip"); trickDone("Backflip"); trickDone("Backflip")'],
  direct('combo'),
  ['hundred', 'trickDone("Double Backflip")', 'trickDone("Triple Backflip")'],
  ['ball', tricks('Cannonball', 'cannon', 18), tricks('Cannonball', 'cannon', 19)],
  ['super', tricks('Superman', 'super', 18), tricks('Superman', 'super', 19)],
  ['wined', tricks('Corkscrew', 'cork', 8), tricks('Corkscrew', 'cork', 9)],
  direct('wabbit'), direct('ouch'),
  stat('tree', 'trees', 10), stat('rock', 'rocks', 10),
  ['hop', ach('s.hops = 9'), ach('s.hops = 10')],
  ['goat', ach('s.climbed = 179'), ach('s.climbed = 180')],
  ['speed', speed(359), speed(360)],
  direct('pyro'), stat('chef', 'cooked', 4), direct('smokey'), direct('birds5'), direct('robo'), direct('vodi'),
  direct('liftup'), direct('lift3'), direct('fragrider'), direct('heliboom'), direct('rotorbust'), direct('dronebust'),
  direct('snack'), direct('second'), direct('fren'),
  ['worldwide', flags38, `${flags38}; setFlag(FLAGS[38].id)`],
  ['goodboi', null, 'document.getElementById("gch").click()'],
  direct('dingo'),
  ['summoner', 'document.getElementById("code").value = "nothing"; redeemCode()', codeAll],
  direct('fivepm'), direct('drunkcombo'), direct('maxdrunk'), direct('torpedo'),
];

test('each of the 53 comes from its own condition, not a step before', () => {
  const ids = TABLE.map((r) => r[0]);
  assert.deepEqual(ids, game().run('ACH.map((a) => a.id)'), 'one row per achievement, in the table order');
  for (const [id, short, award] of TABLE) {
    if (short) {
      const g = live();
      g.run(short);
      assert.equal(got(g, id), false, id + ' came too early');
    }
    const g = live();
    g.run(award);
    assert.equal(got(g, id), true, id + ' did not come');
    assert.equal(stored(g).ach[id], 1, id + ' is stored with the profile');
    const runList = g.run('s.achRun || []');
    const title = g.run(`achOf("${id}").t`);
    assert.equal(runList.includes(title), !['fren', 'summoner'].includes(id), id + ' in the run list');
  }
});

test('a Professional distance on a Normal run and the speed timer in Turbo\'s first 3.2 s give nothing', () => {
  const g = live();
  g.run(ach('s.diff = "normal"; s.y = 100000 * 6'));
  assert.equal(got(g, 'far'), false);
  assert.equal(got(g, 'whitefri'), false);
  const t = live({ 'dozizoza-turbo': 'on' });
  t.run('s.t = 0; s.v = 400; for (let i = 0; i < 31; i++) { s.t += 0.1; checkAch(0.1); }');
  assert.equal(got(t, 'speed'), false, 'the timer only starts after 3.2 s');
  t.run('for (let i = 0; i < 31; i++) { s.t += 0.1; checkAch(0.1); }');
  assert.equal(got(t, 'speed'), true);
  const b = live();
  b.run('s.v = 360; for (let i = 0; i < 29; i++) checkAch(0.1); s.v = 350; checkAch(0.1); s.v = 360; for (let i = 0; i < 5; i++) checkAch(0.1)');
  assert.equal(got(b, 'speed'), false, 'a break resets the timer');
});

test('the avalanche timer is kept between 40 and 60 units ahead and reset at 60', () => {
  const g = live();
  g.run('s.av = { y: s.y - 30, t: 0 }; checkAch(4.9)');
  g.run('s.av.y = s.y - 50; checkAch(1); s.av.y = s.y - 30; checkAch(0.1)');
  assert.equal(got(g, 'close'), true, '4.9 s, kept at 50, then 0.1 s more');
  const r = live();
  r.run('s.av = { y: s.y - 30, t: 0 }; checkAch(4.9)');
  r.run('s.av.y = s.y - 60; checkAch(0.1); s.av.y = s.y - 30; checkAch(0.1)');
  assert.equal(got(r, 'close'), false, 'reset at 60');
});

test('awards queue their toasts, 3.2 s each, and put the item on', () => {
  const g = live();
  g.run('SCARF = "none"; s.y = 10000 * 6; checkAch(0.01)');
  const toast = () => g.doc.getElementById('toast');
  const seen = [];
  for (let i = 0; i < 5; i++) {
    seen.push(toast().hidden ? null : toast().textContent);
    g.advance(3200);
  }
  assert.deepEqual(seen, [
    'Achievement unlocked: Bronze Medal \u2014 Reach 2,500m (unlocks the beanies & fake moustache)',
    'Achievement unlocked: Silver Medal \u2014 Reach 10,000m (unlocks a red scarf & belt)',
    'Red Scarf earned \u2014 Select it under Gear',
    null, null,
  ]);
  assert.equal(g.run('SCARF'), 'red');
  assert.equal(stored(g).scarf, 'red');
  assert.deepEqual(g.run('s.achRun'), ['Bronze Medal', 'Silver Medal']);

  const worn = live();
  worn.run('SCARF = "camera"; s.y = 10000 * 6; checkAch(0.01)');
  assert.equal(worn.run('SCARF'), 'camera', 'only the red scarf waits for an empty slot');
  for (const [id, what, want] of [['peak', 'SCARF', 'blue'], ['pyro', 'WP', 'flame'], ['far', 'WP', 'snow'],
    ['boarders', 'SKI', 'surf'], ['whitefri', 'SKI', 'surfcool'], ['space', 'HAT', 'santa'], ['mlegend', 'HAT', 'crown'],
    ['style4', 'HAT', 'jojo'], ['vodi', 'HAT', 'cyborg']]) {
    const x = live();
    x.run(`SCARF = "camera"; HATX = "phones"; unlock("${id}")`);
    assert.equal(x.run(what), want, id);
    if (what === 'HAT') assert.equal(x.run('HATX'), 'none', id + ' takes the head accessory off');
  }
  const fox = live();
  fox.run('unlock("dingo")');
  fox.advance(3200);
  assert.equal(fox.doc.getElementById('toast').textContent,
    'Fox model earned \u2014 Pick it with the Character button under Gear');
});

test('Cannonballs count over two runs and a reload; flip counts the run\'s tricks', () => {
  const g = live();
  g.run('for (let i = 0; i < 12; i++) trickDone(i % 2 ? "Cannonball" : "360 Spin")');
  assert.equal(got(g, 'flip'), false, 's.tricks is the skiing code\'s count, still 0 here');
  g.run('start()');
  g.run('for (let i = 0; i < 13; i++) trickDone("Cannonball")');
  assert.equal(g.run('STAT.cannon'), 19);
  assert.equal(got(g, 'ball'), false);
  const again = loadGame({ store: g.store });
  again.win.update = () => {};
  again.run('start(); trickDone("Cannonball")');
  assert.equal(got(again, 'ball'), true);
  assert.equal(again.run('STAT.tricks'), 26, 'the profile\'s trick count keeps growing');
});

test('two players: distances give nothing; fren, goodboi and summoner still come', () => {
  const g = live({ 'dozizoza-players': '2' });
  assert.equal(got(g, 'fren'), true, 'a two-player start');
  g.run('s.y = 2500 * 6; checkAch(0.01); trickDone("Triple Backflip")');
  assert.equal(got(g, 'hollen'), false);
  assert.equal(got(g, 'hundred'), false);
  g.run('withP(1, () => { s.y = 2500 * 6; checkAch(0.01); })');
  assert.equal(got(g, 'hollen'), false, 'not for player 2 either');
  g.run('document.getElementById("gch").click()');
  assert.equal(got(g, 'goodboi'), true);
  g.run('document.getElementById("code").value = "trasp"; redeemCode()');
  assert.equal(got(g, 'summoner'), true);
  assert.deepEqual(g.run('s.achRun || []'), ['Good Boi']);
  g.run('setPlayers(1); start(); STAT.trees = 12; checkAch(0.01)');
  assert.equal(got(g, 'tree'), true, 'a count grown meanwhile awards at the next one-player event');
});

test('buried, awarded after the run is over, joins that run\'s list', () => {
  const g = live();
  g.run('s.mode = "over"; unlock("buried")');
  assert.deepEqual(g.run('s.achRun'), ['Buried Alive']);
});

test('the Achievements panel: count, progress, stars and a reset that keeps codes, character, flag, birthday', () => {
  const g = live();
  g.run('GOT.wabbit = 1; GOT.dingo = 1; CODES.kippah = 1; CHAR = "fox"; BDAY = "2000-01-02"; setFlag("japan");'
    + 'STAT.trees = 14; STAT.cork = 3; SCARF = "red"; HAT = "wizard"; SKI = "green"; WP = "beer"; renderAch()');
  const txt = () => g.doc.getElementById('achp').textContent;
  assert.match(g.doc.getElementById('achc').textContent, /^2 of 53 unlocked for Kim$/);
  assert.ok(txt().includes('Crash into 10 trees (10/10)'));
  assert.ok(txt().includes('Land 10 Corkscrews (3/10)'));
  assert.equal(g.doc.querySelectorAll('#achl .arow.got').length, 2);
  assert.equal(g.doc.querySelectorAll('#achl .asec').length, 9);
  g.run('GOT.stray = 1; renderAch()');
  assert.match(g.doc.getElementById('achc').textContent, /^2 of 53/, 'stray stored ids never count');
  g.run('resetAch()');
  const p = stored(g);
  assert.deepEqual(p.ach, {});
  assert.deepEqual([p.scarf, p.hatx, p.ski, p.hat, p.wp], ['none', 'none', 'blue', 'none', 'none']);
  assert.deepEqual([p.codes, p.char, p.flag, p.bday], [{ kippah: 1 }, 'fox', 'japan', '2000-01-02']);
  assert.equal(p.stat.trees, undefined);
  const anon = game({ 'dozizoza-name': '' });
  anon.run('PNAME = ""; renderAch()');
  assert.match(anon.doc.getElementById('achc').textContent, /unlocked \(enter a name to track achievements\)$/);
});

test('the toast moves 8 px above a message line it would cover', () => {
  const g = live();
  const rect = (el, top, h) => { el.getBoundingClientRect = () => ({ left: 500, right: 700, top, bottom: top + h, width: 200, height: h }); };
  const t = g.doc.getElementById('toast');
  const m = g.doc.getElementById('msg');
  g.run('unlock("air")');
  rect(t, 780 - 52 - 30, 30);
  rect(m, 700, 30);
  g.run('say("Hi", 2)');
  rect(m, 700, 30);
  g.advance(80);
  assert.equal(t.style.bottom, (780 - 700 + 8) + 'px');
  rect(m, 300, 30);
  g.advance(80);
  assert.equal(t.style.bottom, '', 'back at its own height once clear');
});
