'use strict';
// Evaluates a benchmark's script in fresh game pages in headless Chromium
// and prints each page's answer on a line of its own, after `label`.
const { serve, launch } = require('../tests/browser/harness/browser.js');

async function inGamePages(label, code, pages, before) {
  const server = await serve();
  const browser = await launch();
  try {
    for (let i = 0; i < pages; i++) {
      const context = await browser.newContext({ viewport: { width: 1200, height: 780 } });
      const page = await context.newPage();
      if (before) await page.addInitScript(before);
      await page.goto(server.url + '/game.html');
      await page.waitForFunction(() => typeof hash === 'function');
      console.log(label + ' ' + (await page.evaluate(code)));
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

function main(run) {
  run().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { inGamePages, main };
