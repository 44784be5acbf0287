// The window's own keys are Ctrl+W and Ctrl+Q alone: the letters W and Q, with or without
// Shift, and Ctrl+V still reach the page's URL field (WebDriver's keys pass through the
// window as a user's do).
import { test, after } from 'node:test';
import { makeWorld, waitFor } from './lib/world.mjs';
import { ownClipboard } from './lib/x11.mjs';

test('letters and the paste key stay the page\'s', async () => {
  const world = await makeWorld('keys');
  after(() => world.close());
  const s = await world.start();
  const field = await s.waitFind('.url-input');
  const send = (text) => s.cmd('POST', `/element/${field}/value`, { text });
  const holds = (text) => waitFor(`the URL field to hold "${text}"`, async () => (await s.value('.url-input')) === text);

  await send('wq WQ');
  await holds('wq WQ');
  const clipboard = await ownClipboard('pasted');
  after(() => clipboard.stop());
  // A synthetic chord is now and then lost between WebDriver and the web view (seen once in
  // many runs, the field untouched after two minutes); it is sent again, and a paste that
  // never arrives in three tries still fails.
  const pasted = async () => {
    await s.cmd('POST', `/element/${field}/clear`, {});
    await send('\uE009v\uE000');
    try {
      await waitFor('the paste', async () => (await s.value('.url-input')) === 'pasted', { timeout: 30000 });
      return true;
    } catch {
      return false;
    }
  };
  let ok = false;
  for (let attempt = 0; attempt < 3 && !ok; attempt += 1) ok = await pasted();
  if (!ok) await holds('pasted');
});
