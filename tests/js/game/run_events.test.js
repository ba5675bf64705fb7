'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { skiGame } = require('./ski_fixture.js');

test('a snack at the cabin: the message once, "snack" at 8 s, "Still hungry" at 15 s, "second" at 23 s', () => {
  const g = skiGame();
  // The picnic table below the cabin; notch 6 keeps the skier there.
  g.run('s.x = CABIN.x - 54; s.y = CABIN.y + 26; s.v = 0; s.dir = 6');
  g.step(20);
  assert.deepEqual(g.said('say'), [], 'not before 0.35 s');
  g.step(60 * 24);
  assert.deepEqual(g.said('say'), ['Snack break!', 'Still hungry']);
  assert.deepEqual(g.said('unlock').filter((u) => u === 'snack' || u === 'second'), ['snack', 'second']);
  const eaten = g.s('eaten');
  assert.ok(eaten > 23 && eaten < 24.4, 'eaten ' + eaten);
  // Leaving and coming back does not greet him again.
  g.run('s.x += 100');
  g.step(5);
  g.run('s.x -= 100');
  g.step(60);
  assert.deepEqual(g.said('say'), ['Snack break!', 'Still hungry']);
});

test('on the birthday of the profile the snack says "Happy Birthday!"', () => {
  const g = skiGame({ now: new Date(2026, 4, 7, 12, 0, 0).getTime(),
    store: { 'dozizoza-profiles': JSON.stringify({ kim: { bday: '2001-05-07' } }) } });
  g.run('s.x = CABIN.x - 54; s.y = CABIN.y + 26; s.v = 0; s.dir = 6');
  g.step(30);
  assert.deepEqual(g.said('say'), ['Happy Birthday!']);
});

test('Professional: a rumble past 1,430 m, then the avalanche past 1,500 m above the view', () => {
  const g = skiGame({ store: { 'dozizoza-diff2': 'pro' } });
  assert.equal(g.s('diff'), 'pro');
  g.run('s.x = -3000; s.y = 1429 * 6; s.v = 200; s.streak = 20');
  g.step(10);
  assert.deepEqual([g.said('say'), g.said('sfx').filter((x) => x === 'rumble')], [['You hear a distant rumble...'], ['rumble']]);
  assert.equal(g.s('av'), null);
  g.run('s.y = 1500 * 6 + 1');
  g.step();
  const [av, y, H, VF] = g.run('[s.av, s.y, H, VF]');
  assert.ok(Math.abs(av.y - (y - H * Math.max(0.3, VF) - 70)) < 4, 'front ' + av.y + ' skier ' + y);
  assert.equal(g.said('say').filter((m) => m === 'Avalanche! Run! (F = fast)').length, 1);
  assert.equal(g.said('say').filter((m) => m === 'You hear a distant rumble...').length, 1, 'the warning came once');

  const normal = skiGame();
  normal.run('s.x = -3000; s.y = 1600 * 6; s.v = 200');
  normal.step(10);
  assert.deepEqual([normal.s('av'), normal.said('say')], [null, []]);
});

test('two players: the avalanche comes for the other player too when he is skiing', () => {
  const g = skiGame({ store: { 'dozizoza-diff2': 'pro', 'dozizoza-players': '2' } });
  g.run('PL[1].y = 900; s.x = -3000; s.y = 1500 * 6 + 1; s.v = 200');
  g.step();
  assert.deepEqual(g.run('[!!PL[0].av, !!PL[1].av, PL[1].av && PL[1].av.t]'), [true, true, 0]);
  assert.ok(g.run('PL[1].av.y < 900'));
});
