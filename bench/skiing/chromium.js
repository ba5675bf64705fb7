#!/usr/bin/env node
'use strict';
// Runs skiing_bench.js in the game page in headless Chromium and prints the
// figures, one JSON line per page. Usage: node bench/skiing/chromium.js [pages]
const path = require('path');
const { inChromium } = require('../world/chromium.js');

inChromium(path.join(__dirname, 'skiing_bench.js'), 'skiBench(20)', Number(process.argv[2]) || 3).catch((e) => {
  console.error(e);
  process.exit(1);
});
