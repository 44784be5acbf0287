// The maker's announcement: shown once on the main screen, dismissed, not shown again after
// a restart although the maker still publishes it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, sleep, waitFor } from './lib/world.mjs';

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
