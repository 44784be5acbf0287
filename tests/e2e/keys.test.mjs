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
  await s.cmd('POST', `/element/${field}/clear`, {});
  await send('\uE009v\uE000');
  await holds('pasted');
});
