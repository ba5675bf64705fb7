#!/usr/bin/env node
'use strict';
// The sound work's figures in headless Chromium at 1200x780: time from
// initAudio to both tracks decoded with the longest script stall meanwhile,
// and frame times during a chase with the sound work's share. Repetitions
// of the two measures are interleaved, each in a fresh page.
// Usage: KEZO_BUILD_DIR=build node bench/audio/chromium.js [runs]   (default 5)
const fs = require('fs');
const path = require('path');
const { serve, launch } = require('../../tests/browser/harness/browser.js');
const { summary } = require('./stats.js');

async function open(browser, server) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 780 } });
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem('dozizoza-name', 'Bench'));
  await page.goto(server.url + '/game.html');
  await page.waitForFunction(() => typeof initAudio === 'function');
  // A click is the user action that lets the context run.
  await page.evaluate(() => { window.update = () => {}; });
  await page.mouse.click(5, 5);
  return { context, page };
}

async function main() {
  if (!process.env.KEZO_BUILD_DIR) throw new Error('set KEZO_BUILD_DIR to a build with the rendered tracks');
  const runs = Number(process.argv[2]) || 5;
  const code = fs.readFileSync(path.join(__dirname, 'audio_bench.js'), 'utf8');
  const server = await serve();
  const browser = await launch();
  const load = { decoded: [], stall: [] };
  const chase = { frame: [], sound: [] };
  try {
    for (let i = 0; i < runs; i++) {
      let { context, page } = await open(browser, server);
      const a = JSON.parse(await page.evaluate(code + '\naudioLoadBench()'));
      if (a.fallback) throw new Error('a track fell back to audio elements: ' + JSON.stringify(a));
      load.decoded.push(a.decodedMs);
      load.stall.push(a.stallMs);
      await context.close();

      ({ context, page } = await open(browser, server));
      const c = JSON.parse(await page.evaluate(code + '\nchaseFrameBench(4)'));
      if (c.theme !== 'chase') throw new Error('no chase: ' + c.theme);
      chase.frame.push(...c.frames);
      chase.sound.push(...c.sound);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log('chromium initAudio to both tracks decoded: ' + summary(load.decoded));
  console.log('chromium longest script stall meanwhile:   ' + summary(load.stall));
  console.log('chromium frame during a chase (budget median 8, p99 16.7): ' + summary(chase.frame));
  console.log('chromium sound share of a frame:           ' + summary(chase.sound));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
