#!/usr/bin/env node
'use strict';
// Runs scene_bench.js in the game page in headless Chromium and prints the
// figures. Usage: node bench/scene/chromium.js [runs]   (default 3)
const path = require('path');
const { inChromium } = require('../world/chromium.js');

inChromium(path.join(__dirname, 'scene_bench.js'), 'sceneBench()', Number(process.argv[2]) || 3).catch((e) => {
  console.error(e);
  process.exit(1);
});
