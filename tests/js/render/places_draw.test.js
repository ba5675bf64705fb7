'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

const J = (v) => JSON.parse(JSON.stringify(v));

function game() {
  const g = loadGame({ store: { 'dozizoza-name': 'Kim' } });
  g.run(`var LOG = [];
    const gs0 = getSprite;
    getSprite = (key, ...a) => { const e = gs0(key, ...a); e.k = key; return e; };
    blit = (e, x, y) => LOG.push(['blit', e.k, x, y]);
    R = (x, y, w, h, c) => LOG.push(['R', c, x, y, w, h]);`);
  g.log = (code) => {
    g.run('LOG = []; ' + code);
    return J(g.run('LOG'));
  };
  return g;
}

test('trail signs: standing, burning, burnt down, smoking out', () => {
  const g = game();
  const summary = (log) => {
    const out = {};
    for (const e of log) out[e[1]] = (out[e[1]] || 0) + 1;
    return out;
  };
  assert.deepEqual(g.log('trailSign(10, 20, 1)'), [['blit', 'trailsign1', 10, 20]]);
  // Burning at 2 s: the sign, char spots (about .85 * .4 of its pixels), 13 flames, 3 smoke pixels.
  const burning = summary(g.log('s.anim = 1.3; trailSign(10, 20, 2, { age: 2 })'));
  assert.equal(burning.trailsign2, 1);
  assert.equal(burning['#7c7c7c'], 3);
  const chars = (burning['#1a1410'] || 0) + (burning['#33261b'] || 0);
  assert.ok(chars > 0.25 * 804 && chars < 0.43 * 804, 'char pixels ' + chars);
  const flames = Object.entries(burning).filter(([k]) => !['trailsign2', '#7c7c7c', '#1a1410', '#33261b'].includes(k));
  assert.equal(flames.reduce((a, [, n]) => a + n, 0), 13);
  // Burnt down from 6 s, smoking until 14 s; a bare age works as well as the record.
  assert.deepEqual(summary(g.log('trailSign(10, 20, 0, 8)')), { trailsignB: 1, '#7c7c7c': 1 });
  assert.deepEqual(g.log('trailSign(10, 20, 0, { age: 15 })'), [['blit', 'trailsignB', 10, 20]]);
});

test('pickup boxes bob by a unit with three sparkles around them', () => {
  const g = game();
  for (const [anim, dy] of [[0, 0], [Math.PI / 8, 1], [3 * Math.PI / 8, -1]]) {
    const log = g.log(`s.anim = ${anim}; drawIvBox(40, 30)`);
    assert.deepEqual(log[0], ['blit', 'ivBox', 40, 30 + dy]);
    assert.deepEqual(log.slice(1).map((e) => e[1]), ['#8fd0ff', '#e8f6ff', '#8fd0ff']);
    for (const e of log.slice(1)) assert.ok(Math.abs(e[2] - 40) <= 10 && Math.abs(e[3] - 24) <= 6);
  }
});

test('the cabin smokes: five puffs rising from the chimney, by the animation clock', () => {
  const g = game();
  const puffs = (anim) => g.log(`s.anim = ${anim}; cabin(0, 0)`).filter((e) => e[0] === 'R' && /^#(dfe4ea|c3ccd8)$/.test(e[1]));
  const a = puffs(0);
  assert.equal(a.length, 5);
  // Puff 0 at t = 0 sits at the chimney top, 4 units square.
  assert.deepEqual(a[0], ['R', '#dfe4ea', 12, -77, 4, 4]);
  // A paused clock stands still; a moving one moves them up.
  assert.deepEqual(puffs(0), a);
  assert.ok(puffs(0.5)[0][3] < a[0][3]);
});

test('winner flags: a banner on the lane\'s outer side with WINNER in the marker font', () => {
  const g = game();
  for (const side of [-1, 1]) {
    const log = g.log(`s.anim = 0; winnerFlag(100, 200, ${side}, "#9fd0ad")`);
    const banner = log.find((e) => e[1] === '#2a1808' && e[5] === 11);
    // 27 pixels of text plus 4, 11 high, from 26 units above the base.
    assert.deepEqual(banner.slice(2), [side < 0 ? 69 : 101, 174, 31, 11], 'side ' + side);
    assert.deepEqual(log.find((e) => e[1] === '#9fd0ad').slice(2), [side < 0 ? 70 : 102, 175, 29, 9]);
    // The letters, white, from 2 in and 3 down; the banner's top row is white too.
    const got = log.filter((e) => e[1] === '#ffffff' && e[3] >= 177 && e[3] <= 181)
      .map((e) => (e[2] - banner[2] - 2) + ',' + (e[3] - 177)).sort();
    const want = [];
    J(g.run('markBits("WINNER")')).forEach((row, r) => [...row].forEach((c, i) => { if (c === '#') want.push(i + ',' + r); }));
    assert.deepEqual(got, want.sort());
  }
});
