// The X display around the application: the clipboard (xclip) and the input focus (xdotool).
import { execFileSync, spawn } from 'node:child_process';
import { sleep, waitFor } from './webdriver.mjs';

const TITLE = 'Orvel 유튜브 다운로더';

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
