// First start with an empty tools folder: the setup screen, the installation from the
// loopback release host with its progress bar, then the main screen and the three tools.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { makeWorld, existsSync, readdirSync, readFileSync, sha256, TOOLS } from './lib/world.mjs';

test('first start installs the tools from the setup screen', async () => {
  const world = await makeWorld('setup', { tools: 'empty' });
  after(() => world.close());
  const s = await world.start();

  await s.waitFind('.setup-card h2', '처음 실행이네요');
  assert.ok(!existsSync(world.dirs.tools) || readdirSync(world.dirs.tools).length === 0, 'the tools folder starts empty');
  await world.shot('setup-screen');

  // Every width the bar's fill takes, noted as the page renders it.
  await s.exec(`
    window.__widths = [];
    new MutationObserver(() => {
      const fill = document.querySelector('.setup-progress .progress-fill');
      if (fill) window.__widths.push(fill.style.width);
    }).observe(document.body, { subtree: true, childList: true, attributes: true });`);
  await s.click('button.btn-download', '⬇ 다운로드 시작');
  await s.waitFind('.setup-progress .progress-fill');
  await world.shot('setup-progress');

  await s.waitFind('.url-input');
  await world.shot('main-screen');
  const widths = await s.exec('return window.__widths;');
  const percents = [...new Set(widths.map((w) => Number.parseFloat(w)))];
  assert.ok(percents.some((p) => p > 0 && p < 100), `the bar moved through values between 0 and 100: ${percents}`);
  assert.ok(percents.length >= 3, `the bar took several widths: ${percents}`);

  for (const tool of TOOLS) {
    const file = join(world.dirs.tools, tool);
    const st = statSync(file);
    assert.ok(st.isFile(), `${tool} is a file`);
    assert.equal(st.mode & 0o111, 0o111, `${tool} is runnable`);
    assert.equal(sha256(readFileSync(file)), sha256(readFileSync(`/usr/bin/${tool}`)), `${tool} is the served program`);
    execFileSync(file, [tool === 'yt-dlp' ? '--version' : '-version'], { stdio: 'ignore' });
  }
  assert.deepEqual(readdirSync(world.dirs.tools).sort(), [...TOOLS, '.lock'].sort(), 'nothing but the tools and the lock of installations is left in the tools folder');
  assert.ok(world.release.host.requests.includes('/release/SHA2-256SUMS'));
});
