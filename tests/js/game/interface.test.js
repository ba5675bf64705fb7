'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

function game(extra = {}, opts = {}) {
  return loadGame(Object.assign({ store: Object.assign({ 'dozizoza-name': 'Kim' }, extra) }, opts));
}

const text = (g, id) => g.doc.getElementById(id).textContent;

function slide(g, id, v) {
  const e = g.doc.getElementById(id);
  e.value = String(v);
  e.dispatchEvent(new g.win.Event('input'));
}

// [what, act, label id, label after, stored key, stored value]
const ROUND_TRIP = [
  ['Fog', (g) => g.doc.getElementById('bFog').click(), 'bFog', 'Fog: On', 'fog2', 'on'],
  ['Rain', (g) => g.doc.getElementById('bRain').click(), 'bRain', 'Rain: On', 'rain', 'on'],
  ['Aurora', (g) => g.doc.getElementById('bAur').click(), 'bAur', 'Aurora: On', 'aurora', 'on'],
  ['Tree Sway', (g) => g.doc.getElementById('bSway').click(), 'bSway', 'Tree Sway: Off', 'sway', 'off'],
  ['Time', (g) => g.doc.getElementById('bTime').click(), 'bTime', 'Night', 'time', 'night'],
  ['Turbo', (g) => g.doc.getElementById('bTurbo').click(), 'bTurbo', 'Turbo Mode: On', 'turbo', 'on'],
  ['Ski Sound', (g) => g.doc.getElementById('bSkiS').click(), 'bSkiS', 'Ski Sound: Off', 'skisnd', 'off'],
  ['Control Style', (g) => g.doc.getElementById('bCtl').click(), 'bCtl', 'Control Style: Smooth', 'smooth', '1'],
  ['Skiers', (g) => g.doc.getElementById('bRob').click(), 'bRob', 'Skiers: Humans', 'robots', 'humans'],
  ['Players', (g) => g.doc.getElementById('bPl').click(), 'bPl', 'Players: 2', 'players', '2'],
  ['Difficulty', (g) => g.doc.getElementById('dP').click(), 'dP', '\u2713 Professional', 'diff2', 'pro'],
  ['World', (g) => g.doc.getElementById('wD').click(), 'wD', '\u2713 Daily', 'world', '{"mode":"daily","custom":""}'],
  ['Theme', (g) => g.run('openThemes()') || g.doc.querySelector('#thl [data-theme="gnomed"]').click(), 'thL',
    'GNOME (Dark)', 'theme', 'gnomed'],
  ['View', (g) => slide(g, 'sV', 85), 'sVv', 'Bottom', 'vpos', '85'],
  ['Sound', (g) => slide(g, 'sS', 70), 'vsfxV', '70%', 'vsfx', '0.7'],
  ['Music', (g) => slide(g, 'sM', 20), 'vmusV', '20%', 'vmus', '0.2'],
];

test('settings round trip: label, click, stored value, label after a reload', () => {
  const robo = JSON.stringify({ kim: { ach: { robo: 1 } } });
  for (const [what, act, id, after, key, value] of ROUND_TRIP) {
    const g = game({ 'dozizoza-profiles': robo });
    act(g);
    assert.equal(text(g, id), after, what);
    assert.equal(g.store.get('dozizoza-' + key), value, what + ' stored');
    const again = loadGame({ store: g.store });
    assert.equal(text(again, id), after, what + ' after a reload');
  }
});

test('defaults, the Aurora cycle and its words, Skiers hidden until robots are unlocked', () => {
  const g = game();
  assert.deepEqual(['bFog', 'bRain', 'bAur', 'bSway', 'bTime', 'bTurbo', 'bSkiS', 'bCtl', 'bPl'].map((id) => text(g, id)),
    ['Fog: Off', 'Rain: Off', 'Aurora: Auto', 'Tree Sway: On', 'Day', 'Turbo Mode: Off', 'Ski Sound: On',
      'Control Style: Normal', 'Players: 1']);
  assert.equal(g.doc.getElementById('bRob').hidden, true);
  const said = [];
  for (let i = 0; i < 3; i++) {
    g.doc.getElementById('bAur').click();
    said.push([text(g, 'bAur'), text(g, 'msg')]);
  }
  assert.deepEqual(said, [['Aurora: On', 'Aurora on at night'], ['Aurora: Off', 'Aurora off'],
    ['Aurora: Auto', 'Aurora: Sundays at night']]);
  assert.equal(g.run('s.msgT'), 2);
  for (const [v, label] of [[20, 'Top'], [21, '21%'], [79, '79%'], [80, 'Bottom']]) {
    slide(g, 'sV', v);
    assert.equal(text(g, 'sVv'), label);
  }
  assert.equal(g.run('VF'), 0.8);
  g.run('GOT.robo = 1; openRS()');
  assert.equal(g.doc.getElementById('bRob').hidden, false);
});

test('the start screen: difficulty and world lines, the seed field', () => {
  const g = game({ 'dozizoza-seedbest': JSON.stringify({ 'normal|Daily 2026-12-18': { dist: 12345, pts: 1, name: 'Kim' } }) });
  assert.equal(text(g, 'dInfo'), 'Normal: No avalanche. Just you and the slope.');
  assert.equal(text(g, 'wInfo'), 'Classic: The original course.');
  g.doc.getElementById('wD').click();
  assert.equal(text(g, 'wInfo'), 'Daily seed: 12/18/2026 (Normal). Best 12,345m.');
  g.doc.getElementById('dP').click();
  assert.equal(text(g, 'dInfo'), 'Professional: An avalanche chases you after 1,500m.');
  assert.equal(text(g, 'wInfo'), 'Daily seed: 12/18/2026 (Professional).');
  assert.equal(g.run('HI === HIP'), true, 'the best record follows the difficulty');
  g.doc.getElementById('wX').click();
  const seed = g.doc.getElementById('seed');
  assert.equal(seed.hidden, false);
  assert.equal(g.doc.getElementById('wInfo').hidden, true);
  seed.value = '12a 3';
  seed.dispatchEvent(new g.win.Event('input'));
  assert.equal(seed.value, '123');
  assert.equal(JSON.parse(g.store.get('dozizoza-world')).custom, '123');
  assert.equal(g.run('DIFF'), g.run('seedDiff("123")'), 'the difficulty follows the seed');
});

test('the result layout puts everything back when it goes', () => {
  const g = game();
  const before = g.doc.getElementById('ov').innerHTML;
  g.run('stInfo("New high score, Kim!"); finLayout(true)');
  const card = g.doc.getElementById('sts');
  assert.equal(card.firstElementChild.id, 'ovH');
  assert.equal(g.doc.getElementById('go').parentElement.id, 'dlg2');
  assert.equal(g.doc.getElementById('dlg').hidden, true);
  g.doc.getElementById('stsb').innerHTML = '<div class="score">Score</div><div>rest</div>';
  g.run('placeHS()');
  assert.equal(g.doc.querySelector('#stsb .score').nextElementSibling.id, 'ovR');
  g.run('stInfo(""); finLayout(false)');
  g.doc.getElementById('stsb').innerHTML = '';
  assert.equal(g.doc.getElementById('ov').innerHTML.replace(/ class=""/g, ''), before);
  g.run('stsShow(true)');
  assert.equal(g.doc.getElementById('sts').hidden, true, 'no card unless the run is over');
});

test('HUD: distance drops while climbing, frags, Trees Burnt hidden, first refresh shows the cog', () => {
  const g = game();
  g.win.update = () => {};
  assert.equal(g.doc.getElementById('bT').hidden, true);
  g.frame(g.clock.t + 16);
  assert.equal(g.doc.getElementById('bT').hidden, false);
  g.run('start(); s.y = 600; s.v = 181; s.style = 12345; s.t = 65.2; hudNow(); hud(0)');
  assert.deepEqual(['hD', 'hS', 'hP', 'hT'].map((id) => text(g, id)), ['100m', '30m/s', '12,345', '1:05.20']);
  g.run('s.y = 594; hudNow(); hud(0)');
  assert.equal(text(g, 'hD'), '99m');
  g.run('s.y = 606; hud(0.05)');
  assert.equal(text(g, 'hD'), '99m', 'at most ten refreshes a second');
  const inv = [];
  for (const n of [0, 1, 2]) {
    g.run(`s.gren = ${n}; hudNow(); hud(0)`);
    const b = g.doc.getElementById('bG');
    inv.push(b.hidden ? null : b.textContent);
  }
  assert.deepEqual(inv, [null, 'Inventory: 1 Frag', 'Inventory: 2 Frags']);
  assert.equal(g.doc.getElementById('hBr').hidden, true);
});

test('HUD: the avalanche box colour by the gap, the smaller gap with two players', () => {
  const colour = (g) => g.doc.getElementById('avd').style.background;
  const g = game();
  g.win.update = () => {};
  g.run('start(); s.y = 9000; s.diff = "pro"');
  const seen = [];
  for (const m of [24, 25, 49, 50]) {
    g.run(`s.av = { y: s.y - ${m * 6}, t: 0 }; hudNow(); hud(0)`);
    seen.push([text(g, 'avd'), colour(g)]);
  }
  assert.deepEqual(seen, [['Avalanche 24m behind', 'rgb(255, 156, 156)'], ['Avalanche 25m behind', 'rgb(255, 224, 138)'],
    ['Avalanche 49m behind', 'rgb(255, 224, 138)'], ['Avalanche 50m behind', '']]);
  assert.equal(g.doc.getElementById('avd').classList.contains('warn'), false);
  g.run('s.y = 100100 * 6; s.av = { y: s.y - 120, t: 0 }; hudNow(); hud(0)');
  assert.equal(text(g, 'avd'), 'Tsunami 20m behind');

  const two = game({ 'dozizoza-players': '2' });
  two.win.update = () => {};
  two.run('start(); s.y = 9000; s.av = { y: s.y - 300, t: 0 }; withP(1, () => { s.y = 9000; s.av = { y: s.y - 60, t: 0 }; }); hudNow(); hud(0)');
  assert.equal(text(two, 'avd'), 'Avalanche 50m');
  assert.equal(text(two, 'p2avd'), 'Avalanche 10m');
  assert.equal(colour(two), 'rgb(255, 156, 156)');
  assert.equal(two.doc.getElementById('p2avd').style.background, 'rgb(255, 156, 156)');
});

test('dogify turns player 2\'s ombel into a dog', () => {
  const g = game({ 'dozizoza-players': '2' });
  for (const [from, to] of [['Slippery ombel!', 'Slippery dog!'], ['Evil Ombel +25', 'Evil Dog +25'],
    ['an ombel and An OMBEL', 'a dog and A Dog'], ['banombel', 'bandog'], ['Ombels everywhere', 'Dogs everywhere'], ['can ombel', 'can dog']]) {
    assert.equal(g.run(`dogify(${JSON.stringify(from)})`), to);
  }
  g.run('withP(1, () => say("Super Ombel", 2))');
  assert.equal(text(g, 'p2msg'), 'Super Dog');
  g.run('say("Super Ombel", 2)');
  assert.equal(text(g, 'msg'), 'Super Ombel');
});

test('second line places near the skier at two window heights, one and two players', () => {
  const place = (w, h, np, txt, vpos) => {
    const extra = { 'dozizoza-players': String(np) };
    if (vpos) extra['dozizoza-vpos'] = String(vpos);
    const g = game(extra, { width: w, height: h });
    g.run(`say2(${JSON.stringify(txt)}, 2)`);
    const e = g.doc.getElementById('msg2');
    return [e.style.top, e.style.left, e.style.transform];
  };
  assert.deepEqual(place(1200, 780, 1, 'Hello'), ['91px', '600px', 'translateX(-50%)']);
  assert.deepEqual(place(1200, 780, 1, 'Close one! +25'), ['99px', '600px', 'translateX(-50%)']);
  assert.deepEqual(place(1200, 780, 1, 'Seed 12/18/2026'), ['99px', '600px', 'translateX(-50%)']);
  assert.deepEqual(place(1200, 780, 2, 'Hello'), ['91px', '300px', 'translateX(-50%)']);
  assert.deepEqual(place(1200, 500, 1, 'Hello'), ['70px', '740px', 'none']);
  assert.deepEqual(place(1200, 500, 2, 'Hello'), ['116px', '300px', 'translateX(-50%)']);
  assert.deepEqual(place(1200, 780, 1, 'Hello', 10), ['52px', '740px', 'none'], 'the skier high up');
  const g = game({}, { width: 1200, height: 780 });
  g.run('say2("Seed 1", 2.5, "low")');
  const e = g.doc.getElementById('msg2');
  assert.deepEqual([e.style.bottom, e.style.left, e.style.top], ['104px', '600px', '']);
  // The Kippah's verse: the narrowed box 64 px above the bottom; the next
  // line near the skier is a plain one again.
  g.run('start(); s.lift = null; WP = "flame"; GOT.pyro = 1; HATX = "kippah"; kosherTry()');
  assert.deepEqual([e.textContent, e.style.bottom, e.style.left, e.style.top, e.className],
    ['Tehillim 103:8', '64px', '600px', '', 'win msg narrow']);
  g.run('say2("Hello", 2)');
  assert.deepEqual([e.style.bottom, e.style.top, e.className], ['', '91px', 'win msg']);
});
