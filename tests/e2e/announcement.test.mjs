// The maker's announcement: shown once on the main screen, dismissed, not shown again after
// a restart although the maker still publishes it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, makeWorld, sleep, waitFor } from './lib/world.mjs';
import { pressKey, windowsOf } from './lib/x11.mjs';

const announcement = {
  id: 'e2e-notice-1',
  title: '새 기능 안내',
  body: '첫 줄\n둘째 줄',
  image_url: '',
  link_url: '',
  button_text: '',
  show_from: '2020-01-01T00:00:00Z',
  show_until: '2099-12-31T23:59:59Z',
  accent: '#ff3366',
};

const fetches = (world) => world.maker.requests.filter((p) => p === '/pellam/announcement.json').length;

test('an announcement is shown once, dismissed and not shown after a restart', async () => {
  const world = await makeWorld('announcement', { maker: { announcement } });
  after(() => world.close());
  const s = await world.start();

  await s.waitFind('.modal-overlay .modal-title', '새 기능 안내');
  assert.equal(await s.text('.modal-body'), '첫 줄\n둘째 줄');
  assert.equal(await s.find('.modal-actions'), null, 'no button without a link');
  await world.shot('announcement');

  await s.click('.modal-close');
  await waitFor('the pop-up to close', async () => (await s.find('.modal-overlay')) === null);
  assert.deepEqual(JSON.parse(await s.exec('return localStorage.getItem("dismissedAnnouncements");')), ['e2e-notice-1']);
  await world.shot('dismissed');

  const before = fetches(world);
  const again = await world.restart();
  await again.waitFind('.url-input');
  await waitFor('the announcement to be fetched again', () => fetches(world) > before);
  // The answer has arrived by now or within moments; give the page time to show it if it would.
  await sleep(1500);
  assert.equal(await again.find('.modal-overlay'), null);
  await world.shot('not-shown-after-restart');
});

// By keyboard in the real window: the pop-up takes the focus, Tab goes round its two buttons
// and never reaches the page behind, which cannot take the focus at all; Escape closes it
// without opening the link.
test('the announcement is used by keyboard and keeps the page behind out of reach', async () => {
  const world = await makeWorld('announcement-keys', {
    maker: { announcement: { ...announcement, id: 'e2e-keys', link_url: 'https://halvern.com/news', button_text: '보기' } },
  });
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.modal-overlay .modal-title', '새 기능 안내');
  const focused = () => s.exec(`const el = document.activeElement;
    if (el.classList.contains('modal-card')) return 'card';
    return el.closest('.modal-card') ? el.textContent : 'behind: ' + el.tagName + ' ' + el.className;`);
  await waitFor('the pop-up to take the focus', async () => (await focused()) === 'card');
  await s.exec('document.querySelector(".url-input").focus();');
  assert.equal(await focused(), 'card', 'a field behind the pop-up took the focus');

  const [main] = windowsOf(world.appPid());
  const seen = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'shift+Tab']) {
    const before = seen.length ? seen.at(-1) : 'card';
    pressKey(main, key);
    await waitFor(`the focus to move on ${key}`, async () => (await focused()) !== before);
    seen.push(await focused());
  }
  assert.deepEqual(seen, ['✕', '보기', '✕', '보기']);

  pressKey(main, 'Escape');
  await waitFor('the pop-up to close', async () => (await s.find('.modal-overlay')) === null);
  assert.deepEqual(JSON.parse(await s.exec('return localStorage.getItem("dismissedAnnouncements");')), ['e2e-keys']);
  assert.equal(existsSync(world.dirs.opened), false, 'the link was opened');
  await s.exec('document.querySelector(".url-input").focus();');
  assert.equal(await s.exec('return document.activeElement.classList.contains("url-input");'), true);
});
