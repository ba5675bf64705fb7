#!/usr/bin/env node
'use strict';
// Runs world_bench.js in the game page in headless Chromium and prints the
// figures. Usage: node bench/world/chromium.js [runs]   (default 3)
const fs = require('fs');
const path = require('path');
const { inGamePages, main } = require('../game_page.js');

main(() => {
  const runs = Number(process.argv[2]) || 3;
  const code = fs.readFileSync(path.join(__dirname, 'world_bench.js'), 'utf8') + '\nworldBench()';
  return inGamePages('chromium', code, runs);
});
