// A time field of the cut, clicked with the mouse and typed into, holds the two digits typed:
// the click leaves the field's whole content selected, also after the button's release.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, waitFor } from './lib/world.mjs';

// [field (0 to 5: start h m s, end h m s), shown before, keys typed, shown after]
const cases = [
  [1, '08', '18', '18'],
  [4, '59', '18', '18'],
  [2, '00', '7', '07'],
];

test('a clicked time field takes the digits typed as its value', async () => {
  const world = await makeWorld('time-range');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.url-input');
  await s.exec(`localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true, downloadSection: '00:08:00-00:59:00' }));
    location.reload();`);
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
    await s.cmd('POST', '/actions', {
      actions: [{ type: 'key', id: 'keys', actions: [...keys].flatMap((k) => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]) }],
    });
    await s.cmd('DELETE', '/actions');
    await waitFor(`field ${index} to show "${expected}" after "${keys}"`, async () => (await shown())[index] === expected).catch(async (e) => {
      await world.shot(`field-${index}`, '.time-row');
      throw new Error(`${e.message}; the fields show ${(await shown()).join(' ')}`);
    });
  }
  await world.shot('time-row', '.time-row');
  const stored = await s.exec("return JSON.parse(localStorage.getItem('adv')).downloadSection;");
  assert.equal(stored, '00:18:07-00:18:00');
});
