'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGame } = require('../harness/game_vm.js');

test('flags: the catalogue keeps its order and every painter gives #rrggbb at both sizes', () => {
  const g = loadGame({ store: { 'dozizoza-name': 'Kim' } });
  const ids = g.run('FLAGS.map((f) => f.id)');
  assert.equal(ids.length, 39);
  assert.deepEqual(ids.slice(0, 6), ['israel', 'china', 'russia', 'usa', 'canada', 'uk']);
  assert.equal(ids.at(-1), 'vatican');
  const bad = g.run(`(() => {
    const bad = [];
    for (const f of FLAGS) {
      if (typeof f.paint !== 'function') { bad.push(f.id + ': no painter'); continue; }
      for (const [w, h] of [[26, 17], [18, 12]]) {
        const seen = new Set();
        for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
          const c = f.paint(x, y, w, h);
          if (!/^#[0-9a-f]{6}$/.test(c)) bad.push(f.id + ' ' + w + 'x' + h + ' ' + x + ',' + y + ': ' + c);
          seen.add(c);
        }
        // Every flag shows at least two colours at either size.
        if (seen.size < 2) bad.push(f.id + ' ' + w + 'x' + h + ': one colour');
      }
    }
    return bad;
  })()`);
  assert.deepEqual(bad, []);
  // The entries stay what the profile panel and flagKnown read.
  assert.deepEqual(g.run('[flagKnown("usa"), flagKnown("none"), FLAGS[3].name]'), [true, false, 'USA']);
});
