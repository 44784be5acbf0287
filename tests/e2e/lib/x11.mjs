// The X display around the application: the clipboard (xclip), the input focus and keys
// (xdotool), the application's dialogs (xprop) and window captures (ImageMagick).
import { execFileSync, spawn } from 'node:child_process';
import { sleep, waitFor } from './webdriver.mjs';

export const TITLE = 'Orvel 유튜브 다운로더';

function search(...args) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', ...args], { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString().trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// The visible windows of a process (GTK sets their _NET_WM_PID).
export const windowsOf = (pid) => search('--pid', String(pid));

const xprop = (id) => execFileSync('xprop', ['-id', id], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
const windowName = (id) => execFileSync('xdotool', ['getwindowname', id], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();

// The process's shown dialog (a window transient for another, its main window): its id,
// title, owner and whether it asks the window manager to keep it modal; or null.
export function dialogOf(pid) {
  for (const id of windowsOf(pid)) {
    let props;
    try {
      props = xprop(id);
    } catch {
      continue;  // gone meanwhile
    }
    const owner = /WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)/.exec(props);
    if (!owner) continue;
    return {
      id,
      owner: String(Number(owner[1])),
      title: windowName(id),
      modal: /_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_MODAL/.test(props),
    };
  }
  return null;
}

// Presses `key` with the input focus on the window `id`, as a user would.
export function pressKey(id, key) {
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', key]);
}

// Clicks the left button at (x, y) inside the window `id`, as a user would.
export function clickIn(id, x, y) {
  execFileSync('xdotool', ['mousemove', '--window', id, String(x), String(y), 'click', '1']);
}

// The mean brightness (0 black to 1 white) of the window `id` as the screen shows it.
export function brightness(id) {
  const picture = execFileSync('import', ['-window', id, 'png:-'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return Number(execFileSync('convert', ['png:-', '-format', '%[fx:mean]', 'info:'], { input: picture }).toString());
}

// Writes the window `id` as it is shown on the screen to `file` (PNG).
export function captureWindow(id, file) {
  execFileSync('import', ['-window', id, file], { stdio: 'ignore' });
}

// Puts `text` on the clipboard; xclip keeps serving it until stop() ends that one process.
export async function ownClipboard(text) {
  const xclip = spawn('xclip', ['-quiet', '-selection', 'clipboard'], { stdio: ['pipe', 'ignore', 'ignore'] });
  xclip.stdin.end(text);
  await waitFor('the clipboard to hold the text', () => {
    try {
      return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString() === text;
    } catch {
      return false;
    }
  });
  return { stop: () => xclip.kill() };
}

// Moves the input focus to another window and back to the application's, as a user
// switching windows would; without a window manager nothing else changes it.
export async function refocusApplication() {
  const other = spawn('xmessage', ['-name', 'orvel-e2e-other', 'other window'], { stdio: 'ignore' });
  try {
    const [away] = await waitFor('the other window', () => search('--classname', 'orvel-e2e-other')[0] && search('--classname', 'orvel-e2e-other'));
    const [app] = search('--name', TITLE);
    if (!app) throw new Error('the application window is not shown');
    execFileSync('xdotool', ['windowfocus', '--sync', away]);
    await sleep(200);
    execFileSync('xdotool', ['windowfocus', '--sync', app]);
  } finally {
    other.kill();
  }
}
