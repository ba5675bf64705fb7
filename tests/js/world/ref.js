'use strict';
// Independent reference arithmetic for the world: the integer hash and the
// text seed worked out with BigInt, where nothing can round.
const { loadGame, mulberry32 } = require('../harness/game_vm.js');

const TWO32 = 1n << 32n;
const u32 = (v) => ((v % TWO32) + TWO32) % TWO32;
// ToInt32 of a finite number, as the page's integer arithmetic takes it.
const int = (v) => u32(BigInt(Math.trunc(v)));

function refHash(a, b, c) {
  let h = u32(int(a) * 374761393n + int(b) * 668265263n + int(c) * 1274126177n);
  h = u32((h ^ (h >> 13n)) * 1274126177n);
  return Number(h ^ (h >> 16n)) / 4294967296;
}

// The same steps with ordinary float multiplies, which round past 2^53.
function floatHash(a, b, c) {
  let h = (a * 374761393 + b * 668265263 + c * 1274126177) | 0;
  h = ((h ^ (h >>> 13)) * 1274126177) | 0;
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

function refSeed(text) {
  let h = 2166136261n;
  for (const ch of text) h = u32((h ^ BigInt(ch.charCodeAt(0))) * 16777619n);
  return Number(BigInt.asIntN(32, h));
}

// A returning player's page: no welcome dialog.
function world(opts = {}) {
  return loadGame(Object.assign({ store: { 'dozizoza-name': 'Kim' } }, opts));
}

// Plain copies of page objects, so that deepEqual compares values only.
const J = (v) => JSON.parse(JSON.stringify(v));

module.exports = { refHash, floatHash, refSeed, world, J, mulberry32 };
