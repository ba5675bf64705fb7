'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

function game(extra = {}, opts = {}) {
  return loadGame(Object.assign({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) }, opts));
}

const stored = (g) => JSON.parse(g.store.get('dozizoza-profiles')).kim;

// The shown tiles of a tab: [label, state, locked, worn].
function tiles(g, tab, sub) {
  g.run(`GEAR_TAB = ${JSON.stringify(tab)}; GEAR_SUB = ${JSON.stringify(sub || 'Skis')}; renderScarves()`);
  return [...g.doc.querySelectorAll('#gtl .tile')].map((b) => [
    b.querySelector('.tl').textContent, b.title.split(' \u2014 ')[1], b.classList.contains('lock'), b.classList.contains('worn'),
  ]);
}

test('gear tiles: labels, states, lock text and order', () => {
  const g = game();
  g.run('GOT.legend = 1; GOT.hundred = 1; CODES.cape = 1');
  const acc = tiles(g, 'Accessories');
  assert.deepEqual(acc[0], ['No Scarf', 'Default', false, true]);
  const labels = acc.map((t) => t[0]);
  assert.ok(labels.includes('Cape'), 'a hidden accessory shows once unlocked');
  assert.ok(!labels.includes('Bell Collar'), 'hidden until unlocked');
  assert.ok(!labels.includes('Snorkel'), 'head accessories are listed under Hat');
  const open = acc.filter((t) => !t[2]).map((t) => t[0]);
  assert.deepEqual(open, ['No Scarf', 'Black Belt', 'Camera', 'Cape', 'Dog Tags', 'Red', 'Red Belt']);
  const red = acc.find((t) => t[0] === 'Red');
  assert.equal(red[1], 'Unlocked');
  assert.deepEqual(acc.find((t) => t[0] === 'Blue'), ['Blue', 'Locked: Reach 15,000m', true, false]);
  assert.ok(acc.findIndex((t) => t[2]) > open.length - 1, 'locked tiles come last');

  const skis = tiles(g, 'Skis', 'Skis');
  assert.deepEqual(skis.map((t) => t[0]), ['Black', 'Blue', 'Green', 'Orange', 'Purple', 'Red', 'Striped', 'Yellow']);
  assert.equal(skis[1][1], 'Default');
  assert.equal(skis[2][1], 'Available');
  const boards = tiles(g, 'Skis', 'Snowboards');
  assert.deepEqual(boards.map((t) => t[0]), ['Blue', 'Secret', 'Green', 'Orange', 'Purple', 'Red', 'Striped', 'Yellow'],
    'the Cool Snowboard is a secret while locked');
  assert.equal(boards[0][1], 'Locked: Reach 35,000m');

  const hats = tiles(g, 'Hat');
  assert.deepEqual(hats[0].slice(0, 2), ['No Hat', 'Default']);
  const hl = hats.map((t) => t[0]);
  assert.ok(hl.includes('Wizard\u00a0Hat'), 'a non-breaking space keeps " Hat" on');
  assert.ok(hl.includes('Ski Mask') && hl.includes('Propeller Beanie'), 'head accessories join the hats');
  assert.ok(!hl.includes('Kippah'));
  assert.equal(hats.find((t) => t[0] === 'Chef\u00a0Hat')[1], 'Locked: Finish a second sandwich');
  assert.equal(hats.find((t) => t[0] === 'Traffic Cone')[1], 'Locked: Find the secret word');

  const pw = tiles(g, 'Power');
  assert.deepEqual(pw.map((t) => [t[0], t[1]]), [['No Power', 'Default'], ['Beer Can', 'Hold mouse click to drink'],
    ['Fire Breath', 'Locked: Find the Ghost Pepper!'], ['Rocks', 'Locked: Reach 10,000m on Professional'],
    ['Chainsaw', 'Locked: Burn 500 trees in one run']]);
  assert.equal(g.doc.getElementById('gcnt').textContent, g.run('gearCount()'));
  assert.match(g.run('gearCount()'), /^\d+ of 56 unlocked$/);
});

test('wearing rules, the summary line, and locked gear is never worn', () => {
  const g = game();
  g.run('GOT.pyro = 1; GOT.space = 1; setWeapon("beer"); setScarf("camera")');
  assert.deepEqual(g.run('[SCARF, WP]'), ['camera', 'none'], 'the Camera drops the Beer Can');
  g.run('setWeapon("beer")');
  assert.deepEqual(g.run('[SCARF, WP]'), ['none', 'beer'], 'the Beer Can drops the Camera');
  g.run('setHat("santa"); setHatX("phones")');
  assert.deepEqual(g.run('[HAT, HATX]'), ['none', 'phones']);
  g.run('setHat("santa")');
  assert.deepEqual(g.run('[HAT, HATX]'), ['santa', 'none']);
  g.run('setScarf("dogtags"); setSki("green"); setWeapon("flame")');
  assert.equal(g.run('gearSummary()'), 'Dog tags, green skis, santa hat, fire breath');
  assert.equal(stored(g).wp, 'flame');
  g.run('setHat("crown")');
  assert.equal(g.run('HAT'), 'santa', 'a locked hat cannot be chosen');
  g.run('SKI = "surf"; SCARF = "red"; HAT = "halo"; HATX = "snorkel"');
  assert.deepEqual(g.run('[skiCol(), isSurf(), scarfCol(), hatOn(), hxCol()]'), ['#2f6fe0', false, null, 'none', null]);
  g.run('SCARF = "prop"; HATX = "none"; renderScarves()');
  assert.deepEqual(g.run('[SCARF, HATX]'), ['none', 'prop'], 'a head item stored as accessory moves up');
  const k = game();
  k.run('CODES.kippah = 1; GOT.pyro = 1; setWeapon("flame"); setHatX("kippah")');
  assert.equal(k.run('gearSummary()'), 'No scarf, blue skis, kippah');
});

test('the Character button cycles through the unlocked models', () => {
  const g = game();
  const b = g.doc.getElementById('gch');
  const seen = [];
  for (let i = 0; i < 3; i++) {
    b.click();
    seen.push(b.textContent);
  }
  assert.deepEqual(seen, ['Character: Husky', 'Character: Ombel', 'Character: Husky']);
  assert.equal(b.title, 'Find the fox to unlock the fox model');
  g.run('GOT.dingo = 1; GOT.wabbit = 1; CHAR = "ombel"; renderScarves()');
  const all = [];
  for (let i = 0; i < 4; i++) {
    b.click();
    all.push(g.run('CHAR'));
  }
  assert.deepEqual(all, ['husky', 'fox', 'rabbit', 'ombel']);
  assert.equal(b.title, '');
  assert.equal(stored(g).char, 'ombel');
});

test('two players: the switch edits player 2\'s gear list only', () => {
  const g = game({ 'dozizoza-players': '2' });
  g.run('gearPlayer(1)');
  g.run('GEAR_TAB = "Skis"; renderScarves()');
  g.doc.querySelector('#gtl .tile[data-id="red"]').click();
  assert.equal(JSON.parse(g.store.get('dozizoza-p2gear'))[1], 'red');
  assert.equal(g.run('SKI'), 'blue', 'player 1 keeps his skis');
  assert.equal(stored(g).ski, 'blue');
  g.doc.getElementById('gch').click();
  assert.equal(g.run('GOT.goodboi || 0'), 0, 'player 2 turning into a dog is no award');
});

test('secret words', () => {
  const g = game();
  const f = g.doc.getElementById('code');
  const msg = () => g.doc.getElementById('codeM').textContent;
  const cases = [
    ['   ', 'Type a word first.', '   '],
    ['nothing', "That word doesn't unlock anything.", ''],
    ['constructor', "That word doesn't unlock anything.", ''],
    ['__proto__', "That word doesn't unlock anything.", ''],
    ['  PLIMBERT ', 'Unlocked: Kippah!', ''],
    ['plimbert', 'Already unlocked: Kippah.', ''],
    ['q z v', "That word doesn't unlock anything.", ''],
    ['QZV', 'Unlocked: Traffic Cone!', ''],
  ];
  for (const [typed, want, left] of cases) {
    f.value = typed;
    g.doc.getElementById('codeB').click();
    assert.equal(msg(), want, typed);
    assert.equal(f.value, left, 'the field after ' + JSON.stringify(typed));
  }
  assert.deepEqual(stored(g).codes, { kippah: 1, cone: 1 });
  assert.ok(g.doc.getElementById('codeM').classList.contains('bold'));
  f.value = 'trasp';
  const down = new g.win.KeyboardEvent('keydown', { key: 'Enter', bubbles: true });
  let reached = false;
  g.win.addEventListener('keydown', () => { reached = true; });
  f.dispatchEvent(down);
  assert.equal(msg(), 'Unlocked: Bell Collar!', 'Enter in the field unlocks');
  f.dispatchEvent(new g.win.KeyboardEvent('keydown', { key: 'f', bubbles: true }));
  assert.equal(reached, false, 'keys typed there never reach the game');
});

test('flags: unknown ids are none, player 2 writes only his key, every flag is remembered', () => {
  const g = game({ 'dozizoza-players': '2' });
  g.run('setFlag("atlantis")');
  assert.equal(g.store.get('dozizoza-flag'), 'none');
  g.run('setFlag("japan")');
  assert.equal(stored(g).flag, 'japan');
  const before = g.store.get('dozizoza-profiles');
  g.run('flagPlayer(1)');
  g.doc.querySelector('#fll .flag[data-id="italy"]').click();
  assert.equal(g.store.get('dozizoza-p2flag'), 'italy');
  assert.equal(g.store.get('dozizoza-profiles'), before, 'player 2\'s pick leaves the profile alone');
  assert.equal(g.store.get('dozizoza-flag'), 'japan');
  const names = [...g.doc.querySelectorAll('#fll .flag')].map((b) => b.textContent);
  assert.deepEqual(names.slice(0, 4), ['No flag', 'USA', 'Argentina', 'Australia']);
  assert.equal(names.length, 40);
  assert.equal(g.doc.querySelector('#fll .flag.sel').dataset.id, 'italy');
  g.run('flagPlayer(0); FLAGS.forEach((f) => setFlag(f.id))');
  assert.equal(g.run('!!GOT.worldwide'), false, 'no award with two players');
  g.run('setPlayers(1); setFlag("usa")');
  assert.equal(g.run('!!GOT.worldwide'), true, 'at the next one-player pick');
});
