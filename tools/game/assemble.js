#!/usr/bin/env node
'use strict';
// Assembles the game page: markup and style from game/, the numbered script
// files in order behind the shared avalanche grid, into one game.html. The
// build fails when the joined script does not parse or declares a top-level
// name twice, since the files share one scope.
const fs = require('fs');
const path = require('path');
const acorn = (() => {
  try {
    return require('acorn');
  } catch (e) {
    process.stderr.write('game assembly needs the JavaScript packages: run "npm ci" in the source folder\n');
    throw e;
  }
})();

const SCRIPT_FILE = /^\d\d_[a-z0-9_]+\.js$/;

function gridConstants(grid) {
  const bar = (grid.beats_per_bar * grid.beat_frames) / grid.sample_rate;
  if (!Number.isFinite(bar) || bar <= 0) throw new Error('avalanche grid: no usable bar length');
  for (const k of ['AV_BLK', 'AV_PROGS', 'AV_ROOT']) {
    if (grid[k] == null) throw new Error('avalanche grid: ' + k + ' missing');
  }
  return [
    '// Avalanche grid shared with the music (from game/data/avalanche_grid.json).',
    'const AV_BAR = ' + JSON.stringify(bar) + ';',
    'const AV_BLK = ' + JSON.stringify(grid.AV_BLK) + ';',
    'const AV_PROGS = ' + JSON.stringify(grid.AV_PROGS) + ';',
    'const AV_ROOT = ' + JSON.stringify(grid.AV_ROOT) + ';',
    '',
  ].join('\n');
}

function scriptFiles(gameDir) {
  const dir = path.join(gameDir, 'js');
  return fs.readdirSync(dir).filter((f) => SCRIPT_FILE.test(f)).sort().map((f) => path.join(dir, f));
}

// The joined script and, for error messages, where each file starts.
function joinScript(gameDir) {
  const grid = JSON.parse(fs.readFileSync(path.join(gameDir, 'data', 'avalanche_grid.json'), 'utf8'));
  const parts = [{ file: 'game/data/avalanche_grid.json', text: gridConstants(grid) }];
  for (const f of scriptFiles(gameDir)) {
    let text = fs.readFileSync(f, 'utf8');
    if (!text.endsWith('\n')) text += '\n';
    parts.push({ file: path.relative(path.dirname(gameDir), f), text });
  }
  let line = 1;
  const starts = [];
  let source = '"use strict";\n';
  line += 1;
  for (const p of parts) {
    starts.push({ file: p.file, line });
    source += p.text;
    line += p.text.split('\n').length - 1;
  }
  return { source, starts, parts };
}

function where(starts, line) {
  let at = starts[0];
  for (const s of starts) if (s.line <= line) at = s;
  return at.file + ':' + (line - at.line + 1);
}

function declaredNames(node, out) {
  if (!node) return;
  switch (node.type) {
    case 'Identifier': out.push(node); break;
    case 'ObjectPattern': for (const p of node.properties) declaredNames(p.type === 'RestElement' ? p.argument : p.value, out); break;
    case 'ArrayPattern': for (const e of node.elements) declaredNames(e, out); break;
    case 'RestElement': declaredNames(node.argument, out); break;
    case 'AssignmentPattern': declaredNames(node.left, out); break;
    default: break;
  }
}

function topLevelNames(ast) {
  const out = [];
  for (const st of ast.body) {
    if ((st.type === 'FunctionDeclaration' || st.type === 'ClassDeclaration') && st.id) out.push(st.id);
    if (st.type === 'VariableDeclaration') for (const d of st.declarations) declaredNames(d.id, out);
  }
  return out;
}

const PARSE = { ecmaVersion: 'latest', sourceType: 'script', locations: true };

function parseError(file, e, lineOffset) {
  const line = (e.loc ? e.loc.line : 1) - lineOffset;
  return file + ':' + line + ': ' + e.message.replace(/ \(\d+:\d+\)$/, '');
}

// Problems with the script files, each as "file:line: text"; empty when fine.
// Each file must parse alone; together they must not declare a top-level name
// twice, and the joined, strict script must parse as well.
function checkScript(source, starts, parts) {
  const errors = [];
  const seen = new Map();
  for (const p of parts) {
    let ast;
    try {
      ast = acorn.parse(p.text, PARSE);
    } catch (e) {
      errors.push(parseError(p.file, e, 0));
      continue;
    }
    for (const id of topLevelNames(ast)) {
      const at = p.file + ':' + id.loc.start.line;
      if (seen.has(id.name)) errors.push(at + ': "' + id.name + '" is already declared at ' + seen.get(id.name));
      else seen.set(id.name, at);
    }
  }
  if (errors.length) return errors;
  try {
    acorn.parse(source, PARSE);
  } catch (e) {
    const line = e.loc ? e.loc.line : 1;
    return [where(starts, line) + ': ' + e.message.replace(/ \(\d+:\d+\)$/, '')];
  }
  if (/<\/script/i.test(source)) errors.push('the script contains "</script", which would end it early');
  return errors;
}

function assemblePage(gameDir) {
  const page = fs.readFileSync(path.join(gameDir, 'page.html'), 'utf8');
  const style = fs.readFileSync(path.join(gameDir, 'style.css'), 'utf8');
  const { source, starts, parts } = joinScript(gameDir);
  const errors = checkScript(source, starts, parts);
  if (errors.length) return { errors };
  if (!page.includes('/*@style@*/') || !page.includes('/*@script@*/')) {
    return { errors: ['game/page.html: the style or script place-holder is missing'] };
  }
  const html = page.replace('/*@style@*/', () => style.trimEnd()).replace('/*@script@*/', () => source.trimEnd());
  return { errors: [], html, source };
}

function main(argv) {
  const arg = (name) => {
    const i = argv.indexOf(name);
    return i >= 0 ? argv[i + 1] : undefined;
  };
  const gameDir = arg('--game');
  const out = arg('--out');
  if (!gameDir || !out) {
    process.stderr.write('usage: assemble.js --game GAME_DIR --out GAME_HTML\n');
    return 2;
  }
  let result;
  try {
    result = assemblePage(path.resolve(gameDir));
  } catch (e) {
    process.stderr.write('game assembly failed: ' + e.message + '\n');
    return 1;
  }
  if (result.errors.length) {
    for (const e of result.errors) process.stderr.write(e + '\n');
    return 1;
  }
  fs.mkdirSync(path.dirname(out), { recursive: true });
  const tmp = out + '.tmp';
  fs.writeFileSync(tmp, result.html);
  fs.renameSync(tmp, out);
  return 0;
}

module.exports = { gridConstants, scriptFiles, joinScript, checkScript, assemblePage, topLevelNames };

if (require.main === module) process.exitCode = main(process.argv.slice(2));
