// A small W3C WebDriver client over fetch, for WebKitWebDriver driving the application.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { writeFile } from 'node:fs/promises';

// The W3C key of an element reference; this WebKitWebDriver writes it with another suffix,
// so a reference is taken as the one value of the object it comes in.
const elementId = (ref) => ref && Object.values(ref)[0];

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Long enough that only a hung test reaches it, however busy the machine: every wait is for
// an outcome, never a guess at how long the outcome takes.
export const HANG_MS = 120000;

// Polls `probe` until it returns a truthy value; fails with `what` and the last value seen.
export async function waitFor(what, probe, { timeout = HANG_MS, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
    await sleep(interval);
  }
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Starts WebKitWebDriver on a loopback port with `env` (which the application inherits).
export async function startDriver(env) {
  const port = await freePort();
  const proc = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`, '--host=local'], {
    env, stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  proc.stderr.on('data', (d) => { log = (log + d).slice(-20000); });
  // Should the test process end abruptly, the driver (and with it the application) goes too.
  const stopAtExit = () => proc.kill('SIGTERM');
  process.once('exit', stopAtExit);
  const base = `http://127.0.0.1:${port}`;
  await waitFor('WebKitWebDriver to listen', async () => (await fetch(`${base}/status`)).ok);
  return {
    base,
    log: () => log,
    async stop() {
      process.removeListener('exit', stopAtExit);
      if (proc.exitCode !== null) return;
      const gone = new Promise((resolve) => proc.once('exit', resolve));
      proc.kill('SIGTERM');
      await Promise.race([gone, sleep(3000)]);
    },
  };
}

// No single WebDriver command takes this long; a driver that cannot reach the application
// would otherwise leave the test hanging.
const CALL_TIMEOUT_MS = 60000;

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(CALL_TIMEOUT_MS),
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const data = await res.json().catch(() => ({}));
  if (!res.ok) {
    const v = data.value || {};
    const e = new Error(`${method} ${path}: ${v.error || res.status} ${v.message || ''}`);
    e.code = v.error;
    throw e;
  }
  return data.value;
}

// One application run: the session launches the binary and drives its main web view.
export async function newSession(driver, binary) {
  const value = await call(driver.base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args: [] },
        unhandledPromptBehavior: 'ignore',
      },
    },
  });
  return new Session(driver.base, value.sessionId);
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  cmd(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  exec(script, ...args) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }

  // The first element matching `css` whose text contains `text` (when given), or null.
  async find(css, text) {
    const found = await this.exec(
      `const [css, text] = arguments;
       return [...document.querySelectorAll(css)].find((e) => text == null || e.textContent.includes(text)) || null;`,
      css, text ?? null);
    return found ? elementId(found) : null;
  }

  async waitFind(css, text, options) {
    return waitFor(`${css}${text ? ` with "${text}"` : ''}`, () => this.find(css, text), options);
  }

  async click(css, text) {
    const el = await this.waitFind(css, text);
    await this.cmd('POST', `/element/${el}/click`, {});
  }

  async type(css, keys) {
    const el = await this.waitFind(css);
    await this.cmd('POST', `/element/${el}/clear`, {});
    await this.cmd('POST', `/element/${el}/value`, { text: keys });
  }

  text(css) {
    return this.exec('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css);
  }

  value(css) {
    return this.exec('const e = document.querySelector(arguments[0]); return e ? e.value : null;', css);
  }

  async screenshot(file) {
    const data = await this.cmd('GET', '/screenshot');
    await writeFile(file, Buffer.from(data, 'base64'));
  }

  // Ends the session; WebKitWebDriver then ends the application. The window refuses to
  // close (it only hides), so the driver's answer may be an error.
  async quit() {
    await this.cmd('DELETE', '').catch(() => {});
  }
}
