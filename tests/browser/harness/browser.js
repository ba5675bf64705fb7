'use strict';
// Serves the content folder's pages from 127.0.0.1 and drives Debian's
// Chromium through playwright-core, headless and offline.
const fs = require('fs');
const http = require('http');
const path = require('path');
const { chromium } = require('playwright-core');
const { assemblePage } = require('../../../tools/game/assemble.js');

const ROOT = path.resolve(__dirname, '../../..');
const FONT = 'fonts/PressStart2P-Regular.ttf';
const FONT_FALLBACK = path.join(ROOT, 'node_modules/@expo-google-fonts/press-start-2p/400Regular/PressStart2P_400Regular.ttf');

const TYPES = {
  '.html': 'text/html', '.ttf': 'application/font-sfnt', '.png': 'image/png', '.js': 'text/javascript',
  '.wav': 'audio/x-wav', '.ogg': 'audio/ogg',
};
const MUSIC = ['fresh_powder_loop_3min.wav', 'fresh_powder_avalanche.wav', 'fresh_powder_loop_3min.ogg'];

// The pages as the content folder holds them: dist/ as is, game.html
// assembled, and the music the build rendered (when there is a build).
function contentFiles() {
  const files = new Map();
  const dist = path.join(ROOT, 'dist');
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else files.set('/' + path.relative(dist, p).split(path.sep).join('/'), () => fs.readFileSync(p));
    }
  };
  walk(dist);
  if (!files.has('/' + FONT) && fs.existsSync(FONT_FALLBACK)) files.set('/' + FONT, () => fs.readFileSync(FONT_FALLBACK));
  const content = process.env.KEZO_BUILD_DIR && path.join(process.env.KEZO_BUILD_DIR, 'content');
  const built = content && path.join(content, 'game.html');
  for (const m of content ? MUSIC : []) {
    const p = path.join(content, m);
    if (fs.existsSync(p)) files.set('/' + m, () => fs.readFileSync(p));
  }
  files.set('/game.html', () => {
    if (built && fs.existsSync(built)) return fs.readFileSync(built);
    const r = assemblePage(path.join(ROOT, 'game'));
    if (r.errors.length) throw new Error(r.errors.join('\n'));
    return Buffer.from(r.html);
  });
  return files;
}

// A server on 127.0.0.1; `requests` records every path with its time and referrer.
async function serve(files = contentFiles()) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    requests.push({ path: p, at: Date.now(), referer: req.headers.referer || '' });
    const get = files.get(p === '/' ? '/index.html' : p);
    if (!get) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(p)] || 'application/octet-stream', 'cache-control': 'no-store' });
    res.end(get());
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = 'http://127.0.0.1:' + server.address().port;
  return { url, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

function chromiumPath() {
  for (const p of [process.env.KEZO_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('Chromium not found: install the "chromium" package (scripts/install-deps)');
}

async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// One browser and server for a test file; each test gets a fresh context.
async function session(t, opts = {}) {
  const server = await serve(opts.files);
  const browser = await launch();
  const contexts = [];
  t.after(async () => {
    for (const c of contexts) await c.close().catch(() => {});
    await browser.close();
    await server.close();
  });
  async function page(viewport = { width: 1200, height: 780 }) {
    const context = await browser.newContext({ viewport, acceptDownloads: true });
    // Waits are for events: their deadline only guards against a hang, and a
    // loaded machine can take many times what an idle one does.
    context.setDefaultTimeout(120000);
    contexts.push(context);
    const p = await context.newPage();
    p.on('pageerror', (e) => { p.errors = (p.errors || []).concat(String(e)); });
    return p;
  }
  return { server, browser, page };
}

module.exports = { serve, launch, session, contentFiles };
