#!/usr/bin/env node
'use strict';
// Runs skiing_bench.js in the game page in headless Chromium and prints the
// figures, one JSON line per page. Usage: node bench/skiing/chromium.js [pages] [reps]
const fs = require('fs');
const path = require('path');
const { serve, launch } = require('../../tests/browser/harness/browser.js');

async function main() {
  const pages = Number(process.argv[2]) || 3;
  const reps = Number(process.argv[3]) || 20;
  const code = fs.readFileSync(path.join(__dirname, 'skiing_bench.js'), 'utf8') + '\nskiBench(' + reps + ')';
  const server = await serve();
  const browser = await launch();
  try {
    for (let i = 0; i < pages; i++) {
      const context = await browser.newContext({ viewport: { width: 1200, height: 780 } });
      const page = await context.newPage();
      await page.addInitScript(() => localStorage.setItem('dozizoza-name', 'Bench'));
      await page.goto(server.url + '/game.html');
      await page.waitForFunction(() => typeof update === 'function');
      console.log('chromium ' + (await page.evaluate(code)));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
