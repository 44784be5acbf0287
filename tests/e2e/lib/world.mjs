// One test's world: private HOME and XDG folders, a temporary folder, a stand-in system
// opener on PATH, the loopback release host, maker server and media server, the settings
// override pointing at them, and the application started through WebKitWebDriver.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ensureVideos } from './media.mjs';
import { startServer } from './servers.mjs';
import { newSession, sleep, startDriver, waitFor } from './webdriver.mjs';
import { captureWindow } from './x11.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const appBinary = process.env.ORVEL_E2E_APP || join(repo, 'build/OrvelDownloader-e2e');
const artifactsRoot = process.env.ORVEL_E2E_ARTIFACTS || join(repo, 'artifacts/e2e');
const mediaCache = process.env.ORVEL_E2E_MEDIA || join(repo, 'build/e2e-media');

export const IDENTIFIER = 'com.halvern.reelfetch';
export const TOOLS = ['yt-dlp', 'ffmpeg', 'ffprobe'];
export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

function zipOf(dir, tool) {
  const file = join(dir, `${tool}.zip`);
  execFileSync('zip', ['-q', '-j', file, `/usr/bin/${tool}`]);
  return readFileSync(file);
}

// The release host: the checksum list, yt-dlp as the release asset, the release document,
// and the ffmpeg and ffprobe archives. Throttled, so that the setup screen's bar is seen moving.
async function startReleaseHost(root) {
  const ytDlp = readFileSync('/usr/bin/yt-dlp');
  const version = execFileSync('/usr/bin/yt-dlp', ['--version']).toString().trim();
  const host = await startServer({
    '/release/yt-dlp_linux': { body: ytDlp, rate: 2048 },
    '/release/SHA2-256SUMS': { body: `${sha256('other')}  yt-dlp_linux.zip\n${sha256(ytDlp)}  yt-dlp_linux\n`, type: 'text/plain' },
    '/release/api/latest': { body: JSON.stringify({ tag_name: version }), type: 'application/json' },
  });
  const archives = [];
  for (const tool of ['ffmpeg', 'ffprobe']) {
    const zip = zipOf(root, tool);
    host.put(`/archives/${tool}.zip`, { body: zip, type: 'application/zip', rate: 100 * 1024 });
    archives.push({
      tool, url: host.url(`/archives/${tool}.zip`), sha256: sha256(zip), program_sha256: sha256(readFileSync(`/usr/bin/${tool}`)),
    });
  }
  return { host, version, archives };
}

// The media server: the test videos, and a watch page whose description gives the long
// video's length (yt-dlp's generic extractor reads it from the page's JSON-LD).
async function startMediaServer() {
  const videos = ensureVideos(mediaCache);
  const media = await startServer();
  for (const [name, file] of Object.entries(videos)) media.put(`/media/${name}`, { body: readFileSync(file), type: 'video/mp4' });
  media.put('/media/watch.html', {
    type: 'text/html',
    body: '<!DOCTYPE html><html><head><title>Loopback</title><script type="application/ld+json">'
      + '{"@context":"https://schema.org","@type":"VideoObject","name":"Loopback clip","duration":"PT1M0S",'
      + `"uploadDate":"2024-01-01","contentUrl":"${media.url('/media/long.mp4')}"}</script></head><body></body></html>`,
  });
  return media;
}

const OPENER = `#!/bin/sh
# Stands in for the system opener: notes what it was asked to open, one line per call.
printf '%s\\n' "$*" >> "$ORVEL_E2E_OPENED"
`;

export async function makeWorld(name, { tools = 'installed', maker = {} } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'orvel-e2e-'));
  const dirs = {
    root,
    home: join(root, 'home'),
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    config: join(root, 'config'),
    runtime: join(root, 'runtime'),
    tmp: join(root, 'tmp'),
    bin: join(root, 'bin'),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  dirs.downloads = join(dirs.home, 'Downloads');
  dirs.tools = join(dirs.data, IDENTIFIER, 'binaries');
  dirs.opened = join(root, 'opened.txt');
  mkdirSync(dirs.downloads);
  writeFileSync(join(dirs.bin, 'xdg-open'), OPENER, { mode: 0o755 });
  if (tools === 'installed') {
    mkdirSync(dirs.tools, { recursive: true });
    for (const tool of TOOLS) symlinkSync(`/usr/bin/${tool}`, join(dirs.tools, tool));
  }

  const release = await startReleaseHost(root);
  const makerServer = await startServer({
    '/pellam/version.json': {
      type: 'application/json',
      body: JSON.stringify(maker.version ?? { platforms: { 'linux-x86_64': { version: '1.0.2', download_url: '', sha256: '' } } }),
    },
  });
  if (maker.announcement) makerServer.put('/pellam/announcement.json', { type: 'application/json', body: JSON.stringify(maker.announcement) });
  for (const [path, route] of Object.entries(maker.files ?? {})) makerServer.put(path, route);
  const media = await startMediaServer();

  const settingsFile = join(root, 'settings.json');
  writeFileSync(settingsFile, JSON.stringify({
    maker_base_url: makerServer.url('/'),
    yt_dlp_download_base: release.host.url('/release/'),
    yt_dlp_release_api_url: release.host.url('/release/api/latest'),
    yt_dlp_asset: 'yt-dlp_linux',
    tool_archives: release.archives,
  }));

  // Only what the application needs, so that nothing of the caller's desktop leaks in.
  const env = Object.fromEntries(Object.entries({
    PATH: `${dirs.bin}:${process.env.PATH}`,
    DISPLAY: process.env.DISPLAY,
    XAUTHORITY: process.env.XAUTHORITY,
    DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    XDG_RUNTIME_DIR: dirs.runtime,
    TMPDIR: dirs.tmp,
    LANG: 'C.UTF-8',
    WEBKIT_DISABLE_COMPOSITING_MODE: process.env.WEBKIT_DISABLE_COMPOSITING_MODE ?? '1',
    ORVEL_E2E_SETTINGS: settingsFile,
    ORVEL_E2E_OPENED: dirs.opened,
  }).filter(([, v]) => v !== undefined));
  const driver = await startDriver(env);
  const artifacts = join(artifactsRoot, name);
  rmSync(artifacts, { recursive: true, force: true });
  mkdirSync(artifacts, { recursive: true });
  let shots = 0;
  let session = null;

  const world = {
    dirs,
    release,
    maker: makerServer,
    media,
    get session() { return session; },

    // Starts the application and waits until the page has left its loading screen.
    async start() {
      session = await newSession(driver, appBinary);
      await waitFor('the page to render', () => session.exec(
        'return !!document.querySelector(".app") && !document.querySelector(".setup-loading");'));
      return session;
    },

    async restart() {
      await world.stop();
      return world.start();
    },

    async stop() {
      if (!session) return;
      await session.quit();
      session = null;
      await waitFor('the application to end', () => appProcesses(dirs.home).length === 0);
    },

    // Captures the window's page; `css` names an element to scroll into view first.
    async shot(label, css) {
      if (css) await session.exec('document.querySelector(arguments[0])?.scrollIntoView({ block: "center" });', css);
      // Lets the page's transitions settle into the frame that is captured.
      await sleep(400);
      shots += 1;
      await session.screenshot(join(artifacts, `${String(shots).padStart(2, '0')}-${label}.png`));
    },

    // Captures a native window of the application (a dialog) as the screen shows it.
    shotWindow(label, id) {
      shots += 1;
      captureWindow(id, join(artifacts, `${String(shots).padStart(2, '0')}-${label}.png`));
    },

    // The process id of the running application.
    appPid: () => appProcesses(dirs.home)[0],

    // Process ids of tools run from this world's tools folder that are still alive.
    toolProcesses: () => processesWhere((cmdline) => cmdline.some((arg) => arg.startsWith(dirs.tools))),

    async close() {
      await world.stop().catch(() => {});
      await driver.stop();
      // The driver's and the application's standard error, for a failure's post-mortem.
      writeFileSync(join(artifacts, 'driver.log'), driver.log());
      await Promise.all([release.host.close(), makerServer.close(), media.close()]);
      if (!process.env.ORVEL_E2E_KEEP) rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },

    driverLog: () => driver.log(),
  };
  return world;
}

function processesWhere(test) {
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`).toString().split('\0').filter(Boolean);
      const stat = readFileSync(`/proc/${pid}/stat`).toString();
      if (/\) Z /.test(stat)) continue;  // ended, waiting to be reaped
      if (test(cmdline, pid)) found.push(Number(pid));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

// The application processes that run with this world's HOME.
function appProcesses(home) {
  return processesWhere((_cmdline, pid) => {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== appBinary) return false;
      return readFileSync(`/proc/${pid}/environ`).toString().split('\0').includes(`HOME=${home}`);
    } catch {
      return false;
    }
  });
}

export { existsSync, readFileSync, readdirSync, sleep, waitFor };
