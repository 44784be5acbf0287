// A supported link put on the clipboard is picked up when the window gets the focus: the
// URL field is filled and, after the page's wait, the information card shows the video. A link
// typed over it afterwards stays through later focuses; only a link copied anew replaces it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, sleep, waitFor } from './lib/world.mjs';
import { ownClipboard, refocusApplication } from './lib/x11.mjs';

test('a link on the clipboard fills the URL field when the window is focused', async () => {
  const world = await makeWorld('clipboard');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.url-input');
  assert.equal(await s.value('.url-input'), '');
  // Xvfb's GL is a software rasterizer: the window draws without the compositor, and the page,
  // told so before it painted, draws its glass without backdrop filters.
  assert.equal(await s.exec("return document.documentElement.classList.contains('no-compositing');"), true);

  // The host word may stand anywhere after the scheme, so a loopback address qualifies.
  const link = `${world.media.url('/media/watch.html')}?from=youtube.com`;
  const clipboard = await ownClipboard(`이 영상 보세요 ${link} 감사합니다`);
  after(() => clipboard.stop());
  // Nothing happens until the window is focused again.
  await sleep(500);
  assert.equal(await s.value('.url-input'), '');

  await s.exec(`window.__hintShown = false;
    new MutationObserver(() => { if (document.querySelector('.card .hint')) window.__hintShown = true; })
      .observe(document.body, { subtree: true, childList: true });`);
  await refocusApplication();
  await waitFor('the URL field to hold the link', async () => (await s.value('.url-input')) === link);
  await s.waitFind('.card h2.title', 'Loopback clip');
  await world.shot('info-card-from-clipboard');
  const card = await s.text('.preview .sub');
  assert.match(card, /⏱ 1:00/);
  assert.equal(await s.exec('return window.__hintShown;'), true, 'the page showed its wait');
  assert.equal(await s.find('.card .hint'), null, 'the lookup is over');
  assert.equal(await s.exec('return document.querySelector("button.btn-download").disabled;'), false);

  const typed = `${world.media.url('/media/watch.html')}?typed=youtube.com`;
  await s.type('.url-input', typed);
  await waitFor('the URL field to hold the typed link', async () => (await s.value('.url-input')) === typed);
  await refocusApplication();
  // The page reads the clipboard at once on the focus; the read and its answer take moments.
  await sleep(1500);
  assert.equal(await s.value('.url-input'), typed, 'the old clipboard link replaced the typed one');

  clipboard.stop();
  const copied = `${world.media.url('/media/watch.html')}?copied=youtube.com`;
  const next = await ownClipboard(copied);
  after(() => next.stop());
  await refocusApplication();
  await waitFor('the URL field to hold the link copied anew', async () => (await s.value('.url-input')) === copied);
});
