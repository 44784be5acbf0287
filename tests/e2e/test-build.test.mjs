// The test build and the product binary differ only where the tests need it: the test
// build takes its settings from ORVEL_E2E_SETTINGS and refuses a bad file; the product
// binary pays that variable no attention.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { appBinary, waitFor } from './lib/world.mjs';
import { windowsOf } from './lib/x11.mjs';

const productBinary = join(dirname(appBinary), 'OrvelDownloader');

function launch(binary, settingsFile) {
  const root = mkdtempSync(join(tmpdir(), 'orvel-e2e-build-'));
  const env = {
    PATH: process.env.PATH,
    DISPLAY: process.env.DISPLAY,
    XAUTHORITY: process.env.XAUTHORITY,
    DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
    HOME: root,
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_CONFIG_HOME: join(root, 'config'),
    TMPDIR: tmpdir(),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    ORVEL_E2E_SETTINGS: settingsFile(root),
  };
  const child = spawn(binary, [], { env: Object.fromEntries(Object.entries(env).filter(([, v]) => v)), stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { child, out: '', err: '', code: null };
  child.stdout.on('data', (d) => { run.out += d; });
  child.stderr.on('data', (d) => { run.err += d; });
  run.ended = new Promise((resolve) => child.once('exit', (code) => { run.code = code; resolve(code); }));
  // Waited for: the next test's application would otherwise find this one still holding
  // the application's name on the session bus and hand over to it. Its private folders go
  // only after it has ended: a running web view keeps writing into them.
  after(async () => {
    if (run.code === null) {
      child.kill('SIGTERM');
      await run.ended;
    }
    rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  });
  return run;
}

const badSettings = (root) => {
  const file = join(root, 'settings.json');
  writeFileSync(file, JSON.stringify({ bogus: 'x' }));
  return file;
};

test('the test build refuses a settings file it cannot use', async (t) => {
  await t.test('an unknown key', async () => {
    const run = launch(appBinary, badSettings);
    assert.equal(await run.ended, 101);
    assert.match(run.err, /settings: unknown key `bogus`/);
    assert.equal(run.out, '');
  });
  await t.test('a missing file', async () => {
    const run = launch(appBinary, (root) => join(root, 'absent.json'));
    assert.equal(await run.ended, 101);
    assert.match(run.err, /cannot read the settings file .*absent\.json/);
  });
});

test('the product binary ignores ORVEL_E2E_SETTINGS', async () => {
  const run = launch(productBinary, badSettings);
  await waitFor('the product window', () => run.code === null && windowsOf(run.child.pid).length > 0);
  assert.equal(run.code, null, run.err);
});
