// An MP4 job and an MP3 job queued together run one after the other to completion; the
// history holds both and survives a restart of the application.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { makeWorld, existsSync, readdirSync } from './lib/world.mjs';
import { probeCodecs } from './lib/media.mjs';
import {
  chooseKind, enterLink, libraryEntries, openLibrary, queueRows, recordBadges, recordedBadges, waitForRows,
} from './lib/page.mjs';

test('an MP4 and an MP3 job complete one after the other and stay in the history', async () => {
  const world = await makeWorld('queue');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.url-input');
  assert.equal(await s.value('.card input[readonly]'), world.dirs.downloads);
  await recordBadges(s);

  await enterLink(s, world.media.url('/media/alpha.mp4'), 'alpha');
  await world.shot('info-card');
  await s.click('button.btn-download', '⬇ 다운로드 시작');
  await s.waitFind('.queue-card .queue-item');

  await enterLink(s, world.media.url('/media/beta.mp4'), 'beta');
  await chooseKind(s, '🎵 MP3 음원');
  await s.click('button.btn-download');
  const both = await queueRows(s);
  assert.equal(both.length, 2);
  assert.deepEqual(both.map((r) => r.badges[0]), ['🎬 MP4 1080p', '🎵 MP3']);
  await world.shot('queue-two-jobs', '.queue-card');

  const done = await waitForRows(s, 'both jobs to complete', (rows) => rows.every((r) => r.status === 'completed'));
  assert.deepEqual(done.map((r) => r.badges[1]), ['✓ 완료', '✓ 완료']);
  assert.ok((await s.text('.queue-card')).includes('✓ 2개 완료'));
  await world.shot('queue-completed', '.queue-card');
  const seen = await recordedBadges(s);
  assert.ok(seen.includes('⏸ 대기 중'), `the second job waited: ${seen}`);
  assert.ok(seen.some((b) => /^⬇ \d+\.\d% · /.test(b) || b.startsWith('🔄 ')), `progress was shown: ${seen}`);

  const files = readdirSync(world.dirs.downloads).sort();
  assert.deepEqual(files, ['alpha.mp4', 'beta.mp3']);
  assert.ok(probeCodecs(join(world.dirs.downloads, 'alpha.mp4')).includes('video:h264'));
  assert.deepEqual(probeCodecs(join(world.dirs.downloads, 'beta.mp3')), ['audio:mp3']);

  await openLibrary(s);
  const entries = await libraryEntries(s);
  assert.deepEqual(entries.map((e) => [e.title, e.badges[0], e.badges[1]]),
    [['beta', '🎵 MP3', '방금'], ['alpha', '🎬 MP4 1080p', '방금']]);
  await world.shot('library', '.library-card');

  const again = await world.restart();
  await again.waitFind('.url-input');
  assert.equal(await again.find('.queue-card'), null, 'the queue is not kept');
  await openLibrary(again);
  assert.deepEqual((await libraryEntries(again)).map((e) => e.title), ['beta', 'alpha']);
  await world.shot('library-after-restart', '.library-card');
  assert.ok(existsSync(join(world.dirs.downloads, 'alpha.mp4')));
});
