// A rate-limited job cancelled and confirmed: its row reads "사용자가 취소함", no yt-dlp
// or ffmpeg process of the job is left running, its partial files never reach the output
// folder and are gone with the job's own folder, and an earlier file of the same title stays.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeWorld, readdirSync, sleep, waitFor } from './lib/world.mjs';
import { enterLink, queueRows, waitForRows } from './lib/page.mjs';
import { TITLE, dialogOf, pressKey, windowsOf } from './lib/x11.mjs';

test('cancelling a rate-limited download stops it and marks the row', async () => {
  const world = await makeWorld('cancel');
  after(() => world.close());
  writeFileSync(join(world.dirs.downloads, 'big.webm'), 'an earlier download of the same video');
  const s = await world.start();

  await s.click('.adv-toggle', '고급 설정');
  await s.type('input[placeholder="예: 5"]', '0.3');
  await s.waitFind('.adv-count', '1개 활성');
  await world.shot('rate-limit', '.adv-card');

  await enterLink(s, world.media.url('/media/big.mp4'), 'big');
  await s.click('button.btn-download', '⬇ 다운로드 시작');
  await waitForRows(s, 'download progress', (rows) => rows.length === 1 && /^⬇ \d+\.\d% · /.test(rows[0].badges[1] ?? ''));
  await waitFor('yt-dlp to run from the tools folder', () => world.toolProcesses().length > 0);
  const partial = /\.(part|ytdl)$|\.part-Frag/;
  const files = () => readdirSync(world.dirs.downloads).sort();
  const jobFolders = () => readdirSync(world.dirs.tmp).filter((f) => f.startsWith('orvelydl-job-'));
  // yt-dlp keeps what it has not finished in the job folder's work/ and finishes into files/.
  const jobFiles = () => jobFolders().flatMap((f) => ['work', 'files'].flatMap((sub) => {
    const folder = join(world.dirs.tmp, f, sub);
    return existsSync(folder) ? readdirSync(folder) : [];
  }));
  await waitFor("a partial file in the job's folder", () => jobFiles().some((f) => partial.test(f)));
  assert.deepEqual(files(), ['big.webm']);
  await world.shot('downloading', '.queue-card');

  // The question is the application's own dialog, modal over its window and titled with
  // its name; Escape declines it, which changes nothing.
  const pid = world.appPid();
  const [main] = windowsOf(pid);
  await s.click('.btn-cancel');
  const asked = await waitFor('the confirmation dialog', () => dialogOf(pid));
  const { owner, title, modal } = asked;
  assert.deepEqual({ owner, title, modal }, { owner: main, title: TITLE, modal: true });
  await sleep(400);
  world.shotWindow('cancel-question', asked.id);
  pressKey(asked.id, 'Escape');
  await waitFor('the dialog to close', () => !dialogOf(pid));
  await sleep(1000);
  assert.equal((await queueRows(s))[0].status, 'downloading');

  // Enter takes the default answer, "확인".
  await s.click('.btn-cancel');
  pressKey((await waitFor('the confirmation dialog again', () => dialogOf(pid))).id, 'Return');
  await waitFor('the dialog to close', () => !dialogOf(pid));
  const [row] = await waitForRows(s, 'the row to fail', (rows) => rows[0]?.status === 'failed');
  assert.equal(row.error, '사용자가 취소함');
  assert.equal(row.badges[1], '⚠ 실패');
  await world.shot('cancelled', '.queue-card');
  await waitFor('no tool process left', () => world.toolProcesses().length === 0);
  assert.deepEqual(files(), ['big.webm']);
  assert.deepEqual(jobFolders(), []);
  assert.ok(await s.find('button[title="재시도"]'), 'the failed row offers a retry');
});
