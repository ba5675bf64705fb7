#!/usr/bin/env node
'use strict';
// Runs skiing_bench.js in the game page in headless Chromium and prints the
// figures, one JSON line per page. Usage: node bench/skiing/chromium.js [pages] [reps]
const fs = require('fs');
const path = require('path');
const { inGamePages, main } = require('../game_page.js');

main(() => {
  const pages = Number(process.argv[2]) || 3;
  const reps = Number(process.argv[3]) || 20;
  const code = fs.readFileSync(path.join(__dirname, 'skiing_bench.js'), 'utf8') + '\nskiBench(' + reps + ')';
  return inGamePages('chromium', code, pages, () => localStorage.setItem('dozizoza-name', 'Bench'));
});
