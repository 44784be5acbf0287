// The cookie browser list, the one pop-up of the toolkit's own that the page opens, is dark
// as the page is: a user's click on the select opens it as a menu window of the application.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, waitFor } from './lib/world.mjs';
import { brightness, clickIn, windowsOf } from './lib/x11.mjs';

test('the cookie browser list opens dark', async () => {
  const world = await makeWorld('cookie-list');
  after(() => world.close());
  const s = await world.start();
  await s.click('.adv-toggle', '고급 설정');
  await s.waitFind('select.input');
  const [x, y] = await s.exec(
    `const e = [...document.querySelectorAll('select.input')][0];
     e.scrollIntoView({ block: 'center' });
     const r = e.getBoundingClientRect();
     return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
  const pid = world.appPid();
  const [main] = windowsOf(pid);
  clickIn(main, x, y);
  const list = await waitFor('the list to open', () => windowsOf(pid).find((w) => w !== main));
  // Lets the menu draw its first frame before it is read.
  await new Promise((resolve) => setTimeout(resolve, 400));
  world.shotWindow('cookie-list', list);
  const mean = brightness(list);
  assert.ok(mean < 0.5, `the list is light: mean brightness ${mean}`);
});
