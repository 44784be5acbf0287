// A shorts job of three clips: three vertical 1080x1920 files in the save folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { makeWorld, readdirSync } from './lib/world.mjs';
import { probeVideo } from './lib/media.mjs';
import { chooseKind, enterLink, waitForRows } from './lib/page.mjs';

test('a shorts job of three clips writes three 1080x1920 files', async () => {
  const world = await makeWorld('shorts');
  after(() => world.close());
  const s = await world.start();

  await enterLink(s, world.media.url('/media/watch.html'), 'Loopback clip');
  await chooseKind(s, '✨ 쇼츠 자동');
  await s.click('.shorts-row .seg-btn', '3개');
  await s.click('.shorts-row .seg-btn', '15초');
  await s.waitFind('.shorts-row .seg-btn.active', '15초');
  await world.shot('shorts-settings', '.shorts-row');
  await s.click('button.btn-download', '⬇ 다운로드 시작');
  const [row] = await waitForRows(s, 'the shorts job to start', (rows) => rows.length === 1);
  assert.equal(row.badges[0], '✨ 쇼츠 3개 × 15초');

  const [done] = await waitForRows(s, 'the shorts job to end', (rows) => ['completed', 'failed'].includes(rows[0]?.status), 600000);
  assert.equal(done.error, null);
  assert.equal(done.status, 'completed');
  await world.shot('shorts-completed', '.queue-card');

  const clips = readdirSync(world.dirs.downloads).sort();
  assert.deepEqual(clips, [1, 2, 3].map((i) => `Loopback clip - Short ${i}.mp4`));
  for (const clip of clips) {
    const v = probeVideo(join(world.dirs.downloads, clip));
    assert.deepEqual([v.codec_name, v.width, v.height], ['h264', 1080, 1920], clip);
  }
});
