// Refresh the reference pictures on purpose with `UPDATE_REFERENCES=1 npm test` (then look at them before committing).
// Browser checks of the built page in Debian's Chromium: each screen is rendered against the stand-in
// bridge, checked through the DOM, and its picture compared with tests/reference/<screen>.png (unless the
// scenario sets `picture: false`: a behaviour check whose screen needs no picture of its own).
import { createServer } from 'node:http';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { installBridge } from './bridge.js';
import { compareWithReference } from './reference.js';
import { scenarios } from './scenarios.js';
import { fitScenarios } from './fit-scenarios.js';

const root = resolve(import.meta.dirname, '../..');
const dist = join(root, 'dist');
const results = join(root, 'test-results');
const references = join(root, 'tests', 'reference');
const update = process.env.UPDATE_REFERENCES === '1';
// The history shows times relative to the clock; a fixed clock keeps its texts, and the pictures, the same.
const fixedNow = new Date('2025-07-01T03:00:00Z');

// Moving things are stopped from the first paint: every screen is at rest whenever it is measured or pictured.
function stillStyles() {
  const style = document.createElement('style');
  style.textContent = '*, *::before, *::after { animation: none !important; transition: none !important; }';
  document.addEventListener('DOMContentLoaded', () => document.head.append(style));
}
// Pictures left from an earlier run would pass for this run's mismatches.
rmSync(results, { recursive: true, force: true });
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
  locale: 'ko-KR',
  timezoneId: 'Asia/Seoul',
  args: [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ],
});

// Every check waits for its outcome; this bound is only for a check that hangs, however busy the machine.
browser.setDefaultTimeout(120_000);

let passed = 0;
let failed = 0;
try {
  for (const scenario of [...scenarios, ...fitScenarios]) {
    const page = await browser.newPage();
    if (scenario.viewport) await page.setViewportSize(scenario.viewport);
    // Everything off loopback is refused: the page's images point at made-up hosts.
    await page.route((url) => !url.href.startsWith(base), (route) => route.abort());
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.addInitScript(installBridge, scenario.bridge);
    await page.addInitScript(stillStyles);
    // Only Date is fixed: timers keep running, so the stand-in's scripted events still arrive.
    await page.clock.setFixedTime(fixedNow);
    try {
      await page.goto(base);
      await scenario.check(page);
      if (pageErrors.length) throw new Error(`page errors: ${pageErrors.join('; ')}`);
      let note = 'no picture';
      if (scenario.picture !== false) {
        const name = scenario.picture?.name ?? scenario.name;
        const actual = await page.screenshot({
          path: join(results, `${name}.png`),
          fullPage: scenario.fullPage ?? false,
          clip: scenario.picture ? await scenario.picture.clip(page) : undefined,
        });
        note = compareWithReference({ name, actual, referenceDir: references, resultsDir: results, update });
      }
      passed += 1;
      console.log(`ok   ${scenario.name} (${note})`);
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
