// Browser checks of the built page in Debian's Chromium: each screen is rendered against the stand-in
// bridge, checked through the DOM, and saved as a screenshot under test-results/ to look at.
import { createServer } from 'node:http';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { installBridge } from './bridge.js';
import { scenarios } from './scenarios.js';

const root = resolve(import.meta.dirname, '../..');
const dist = join(root, 'dist');
const results = join(root, 'test-results');
mkdirSync(results, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png' };

function serve() {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^([/\\])+/, '');
    const file = join(dist, path || 'index.html');
    if (!file.startsWith(dist)) return res.writeHead(403).end();
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

const profile = mkdtempSync(join(tmpdir(), 'orvel-chromium-'));
const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 760, height: 920 },
  args: [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ],
});

let passed = 0;
let failed = 0;
try {
  for (const scenario of scenarios) {
    const page = await browser.newPage();
    // Everything off loopback is refused: the page's images point at made-up hosts.
    await page.route((url) => !url.href.startsWith(base), (route) => route.abort());
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.addInitScript(installBridge, scenario.bridge);
    try {
      await page.goto(base);
      await scenario.check(page, { shot: (name) => join(results, `${name}.png`) });
      if (pageErrors.length) throw new Error(`page errors: ${pageErrors.join('; ')}`);
      await page.screenshot({ path: join(results, `${scenario.name}.png`), fullPage: scenario.fullPage ?? false });
      passed += 1;
      console.log(`ok   ${scenario.name}`);
    } catch (e) {
      failed += 1;
      console.log(`FAIL ${scenario.name}: ${e.message}`);
      await page.screenshot({ path: join(results, `${scenario.name}-failed.png`) }).catch(() => {});
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
