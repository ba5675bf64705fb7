#!/usr/bin/env node
'use strict';
// Runs world_bench.js in the game page in headless Chromium and prints the
// figures. Usage: node bench/world/chromium.js [runs]   (default 3)
// Other benchmarks reuse `inChromium` with their own script and call.
const fs = require('fs');
const path = require('path');
const { serve, launch } = require('../../tests/browser/harness/browser.js');

async function inChromium(file, call, runs) {
  const code = fs.readFileSync(file, 'utf8') + '\n' + call;
  const server = await serve();
  const browser = await launch();
  try {
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext({ viewport: { width: 1200, height: 780 } });
      const page = await context.newPage();
      await page.goto(server.url + '/game.html');
      await page.waitForFunction(() => typeof hash === 'function');
      console.log('chromium ' + (await page.evaluate(code)));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

module.exports = { inChromium };

if (require.main === module) {
  inChromium(path.join(__dirname, 'world_bench.js'), 'worldBench()', Number(process.argv[2]) || 3).catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
