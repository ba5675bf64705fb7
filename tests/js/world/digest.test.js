'use strict';
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { world } = require('./ref.js');

// The same digest must come out of Chromium (tests/browser/world.test.js)
// and the real web view (tests/webkit/world_test.cpp).
const DIGEST = fs.readFileSync(path.join(__dirname, 'digest.js'), 'utf8');
const WANT = JSON.parse(fs.readFileSync(path.join(__dirname, 'digest.json'), 'utf8'));

test('world digest in node: the first 3 km of Classic, a Daily and a Custom world', () => {
  const g = world();
  g.run(DIGEST);
  const got = JSON.parse(g.run('worldDigest()'));
  assert.deepEqual(got, WANT);
  assert.equal(got.daily.seed, g.win.strSeed('daily-2026-12-18'));
  assert.equal(got.custom.seed, g.win.strSeed('seed-8675309'));
  assert.equal(g.run('WORLD.mode'), 'classic', 'the digest puts the chosen world back');
});
