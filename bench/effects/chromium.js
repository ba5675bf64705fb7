#!/usr/bin/env node
'use strict';
// Runs effects_bench.js in the game page in headless Chromium and prints the
// figures. Usage: node bench/effects/chromium.js [runs]   (default 3)
const path = require('path');
const { inChromium } = require('../world/chromium.js');

inChromium(path.join(__dirname, 'effects_bench.js'), 'effectsBench()', Number(process.argv[2]) || 3).catch((e) => {
  console.error(e);
  process.exit(1);
});
