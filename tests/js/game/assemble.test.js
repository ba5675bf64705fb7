'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { GAME_DIR } = require('../harness/game_vm.js');

const ASSEMBLER = path.resolve(__dirname, '../../../tools/game/assemble.js');

// A copy of game/ to break on purpose.
function gameCopy(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'game-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.cpSync(GAME_DIR, path.join(dir, 'game'), { recursive: true });
  return path.join(dir, 'game');
}

function assemble(gameDir) {
  const out = path.join(path.dirname(gameDir), 'out', 'game.html');
  const r = spawnSync(process.execPath, [ASSEMBLER, '--game', gameDir, '--out', out], { encoding: 'utf8' });
  return { status: r.status, stderr: r.stderr, out };
}

test('the page is one file with the style, the markup and the shared grid', (t) => {
  const r = assemble(gameCopy(t));
  assert.equal(r.status, 0, r.stderr);
  const html = fs.readFileSync(r.out, 'utf8');
  assert.ok(html.includes('fonts/PressStart2P-Regular.ttf'));
  assert.ok(!html.includes('/*@style@*/') && !html.includes('/*@script@*/'));
  assert.equal((html.match(/<script>/g) || []).length, 1);
  const grid = execFileSync(process.execPath, ['-e', `
    const vm = require('vm');
    const html = require('fs').readFileSync(${JSON.stringify(r.out)}, 'utf8');
    const src = html.split('<script>')[1].split('</script>')[0].split('\\n').filter((l) => l.startsWith('const AV_')).join('\\n');
    process.stdout.write(JSON.stringify(vm.runInNewContext(src + ';({AV_BAR, AV_BLK, AV_PROGS, AV_ROOT})')));
  `], { encoding: 'utf8' });
  const g = JSON.parse(grid);
  assert.ok(Math.abs(g.AV_BAR - 1.70667) < 1e-5);
  assert.deepEqual(g.AV_BLK, [0, 1, 0, 0, 0, 1, 0, 1]);
  assert.deepEqual(g.AV_PROGS, [['Bm', 'G', 'D', 'A'], ['G', 'A', 'F#m', 'Bm']]);
  assert.deepEqual(g.AV_ROOT, { Bm: 61.74, G: 49, D: 73.42, A: 55, 'F#m': 46.25 });
});

test('the build fails on a name declared twice, naming both places', (t) => {
  const rows = [
    ['function pkey() {}\n', 'pkey', 'game/js/20_profiles.js'],
    ['var frame = 1;\n', 'frame', 'game/js/35_loop.js'],
    ['let { NP } = {};\n', 'NP', 'game/js/15_settings.js'],
    ['class AV_BAR {}\n', 'AV_BAR', 'avalanche_grid.json'],
  ];
  for (const [text, name, first] of rows) {
    const dir = gameCopy(t);
    fs.writeFileSync(path.join(dir, 'js', '99_extra.js'), '\n' + text);
    const r = assemble(dir);
    assert.equal(r.status, 1, text);
    assert.match(r.stderr, new RegExp('99_extra\\.js:2: .*' + name + '.*' + first.replace('.', '\\.')), r.stderr);
    assert.equal(fs.existsSync(r.out), false, 'no page is written');
  }
});

test('the build fails on a script that does not parse, with its file and line', (t) => {
  const dir = gameCopy(t);
  fs.writeFileSync(path.join(dir, 'js', '70_broken.js'), '// fine\nfunction x( {\n');
  const r = assemble(dir);
  assert.equal(r.status, 1);
  assert.match(r.stderr, /game\/js\/70_broken\.js:[23]: /);
});

test('a script that would end the page early is refused', (t) => {
  const dir = gameCopy(t);
  fs.writeFileSync(path.join(dir, 'js', '70_tag.js'), 'const TAG = "</script>";\n');
  const r = assemble(dir);
  assert.equal(r.status, 1);
  assert.match(r.stderr, /<\/script/);
});
