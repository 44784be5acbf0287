// The download form in the real window. A time field of the cut, clicked with the mouse and
// typed into, holds the two digits typed: the click leaves the field's whole content selected,
// also after the button's release. An option row is reached by Tab and flipped by Space. A save
// folder too long for its field shows its end.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, waitFor } from './lib/world.mjs';

// [field (0 to 5: start h m s, end h m s), shown before, keys typed, shown after]
const cases = [
  [1, '08', '18', '18'],
  [4, '59', '18', '18'],
  [2, '00', '7', '07'],
];

const longFolder = `/home/user/동영상/${'아주 긴 폴더 이름이 들어간 '.repeat(3)}/고른 폴더`;

// Presses and releases each key in turn, as a user types.
const press = (s, keys) => s.cmd('POST', '/actions', {
  actions: [{ type: 'key', id: 'keys', actions: keys.flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]) }],
}).then(() => s.cmd('DELETE', '/actions'));

test('the form by mouse and keyboard: time fields, option rows, the save folder', async () => {
  const world = await makeWorld('form');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.url-input');
  await s.exec(`localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true, downloadSection: '00:08:00-00:59:00' }));
    localStorage.setItem('outputDir', arguments[0]);
    location.reload();`, longFolder);
  const shown = () => s.exec('return [...document.querySelectorAll(".time-unit")].map((e) => e.value);');
  await waitFor('the stored range in the time fields', async () => (await shown()).join() === '00,08,00,00,59,00');

  for (const [index, before, keys, expected] of cases) {
    assert.equal((await shown())[index], before);
    // A real click through the window (pointer down and up over the field), then real key presses.
    const field = await s.exec(`const field = document.querySelectorAll(".time-unit")[arguments[0]];
      field.scrollIntoView({ block: 'center' });
      return field;`, index);
    await s.cmd('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: field, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
    await s.cmd('DELETE', '/actions');
    await waitFor('the clicked field to have the focus', () => s.exec(
      'return document.activeElement === document.querySelectorAll(".time-unit")[arguments[0]];', index));
    await press(s, [...keys]);
    await waitFor(`field ${index} to show "${expected}" after "${keys}"`, async () => (await shown())[index] === expected).catch(async (e) => {
      await world.shot(`field-${index}`, '.time-row');
      throw new Error(`${e.message}; the fields show ${(await shown()).join(' ')}`);
    });
  }
  await world.shot('time-row', '.time-row');
  const stored = await s.exec("return JSON.parse(localStorage.getItem('adv')).downloadSection;");
  assert.equal(stored, '00:18:07-00:18:00');

  // From the advanced toggle, Tab reaches the first option row, and Space flips it.
  await s.exec('document.querySelector(".adv-toggle").focus();');
  await press(s, ['\uE004']);
  const focused = () => s.exec(`const el = document.activeElement;
    return el.type === 'checkbox' ? [document.getElementById(el.getAttribute('aria-labelledby')).textContent, el.checked] : el.className;`);
  assert.deepEqual(await focused(), ['자막 다운로드', false]);
  await press(s, ['\uE00D']);
  await waitFor('Space to flip the row', async () => (await focused())[1] === true);
  await s.waitFind('.adv-sub .check-row');
  await world.shot('option-row-by-keyboard', '.adv-body');

  const folder = await s.exec(`const el = document.querySelector('.folder-input');
    el.scrollIntoView({ block: 'center' });
    return { left: el.scrollLeft, hidden: el.scrollWidth - el.clientWidth, title: el.title, value: el.value };`);
  assert.equal(folder.value, longFolder);
  assert.equal(folder.title, longFolder);
  assert.ok(folder.hidden > 0 && folder.left >= folder.hidden - 1, `the folder field shows its end: ${JSON.stringify(folder)}`);
  await world.shot('long-save-folder', '.folder-input');
});
