// What a user does on the main screen, as WebDriver steps.
import { waitFor } from './webdriver.mjs';
import { ownClipboard } from './x11.mjs';

// Pastes a link into the URL field (Ctrl+V from the clipboard, as quick as a user's paste;
// typing it key by key re-renders the page for every character) and waits for its card.
export async function enterLink(s, url, title) {
  const clipboard = await ownClipboard(url);
  try {
    const field = await s.waitFind('.url-input');
    await s.cmd('POST', `/element/${field}/clear`, {});
    await s.cmd('POST', `/element/${field}/value`, { text: '\uE009v\uE000' });
    await waitFor('the pasted link', async () => (await s.value('.url-input')) === url);
  } finally {
    clipboard.stop();
  }
  await s.waitFind('.card h2.title', title);
}

export async function chooseKind(s, label) {
  await s.click('.seg-btn', label);
  await s.waitFind('.seg-btn.active', label);
}

// The queue rows as the user reads them: title, badges, error line.
export function queueRows(s) {
  return s.exec(`return [...document.querySelectorAll('.queue-card .queue-item')].map((row) => ({
    title: row.querySelector('.qtitle')?.textContent ?? '',
    status: [...row.classList].find((c) => c.startsWith('q-'))?.slice(2) ?? '',
    badges: [...row.querySelectorAll('.qbadge')].map((b) => b.textContent),
    error: row.querySelector('.qerror')?.textContent ?? null,
  }));`);
}

// Notes every badge text the queue shows from now on, so that passing progress can be checked later.
export function recordBadges(s) {
  return s.exec(`
    window.__badges = new Set();
    const note = () => document.querySelectorAll('.queue-card .qbadge').forEach((b) => window.__badges.add(b.textContent));
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`);
}

export function recordedBadges(s) {
  return s.exec('return [...(window.__badges || [])];');
}

export function waitForRows(s, what, test, timeout) {
  return waitFor(what, async () => {
    const rows = await queueRows(s);
    return test(rows) ? rows : false;
  }, { timeout });
}

export function libraryEntries(s) {
  return s.exec(`return [...document.querySelectorAll('.library-card .queue-item')].map((row) => ({
    title: row.querySelector('.qtitle')?.textContent ?? '',
    badges: [...row.querySelectorAll('.qbadge')].map((b) => b.textContent),
  }));`);
}

export async function openLibrary(s) {
  await s.waitFind('.library-card .adv-toggle');
  if (!(await s.find('.library-card .adv-body'))) await s.click('.library-card .adv-toggle');
  await s.waitFind('.library-card .adv-body');
}
