// A newer application version on the maker's server: the banner on the setup screen and
// on the main screen, "DMG 열기", the installer written to the temporary folder and handed
// to the system opener (a stand-in on PATH that notes what it was given).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { statSync } from 'node:fs';
import { makeWorld, readFileSync, readdirSync, sha256, waitFor, existsSync } from './lib/world.mjs';

const image = randomBytes(256 * 1024);

function versionDocument(base) {
  return {
    platforms: {
      'linux-x86_64': {
        version: '1.1.0',
        download_url: `${base}downloads/OrvelDownloader-1.1.0.deb`,
        sha256: sha256(image),
        release_notes_url: `${base}notes`,
      },
    },
  };
}

async function offeringWorld(name, tools) {
  const world = await makeWorld(name, { tools, maker: { files: { '/downloads/OrvelDownloader-1.1.0.deb': { body: image } } } });
  world.maker.put('/pellam/version.json', { type: 'application/json', body: JSON.stringify(versionDocument(world.maker.url('/'))) });
  return world;
}

// The one banner offering v1.1.0 over v1.0.2 (without the engine note: yt-dlp is current).
async function expectOfferBanner(s) {
  await s.waitFind('.update-banner .update-title', '앱 새 버전 업데이트 가능');
  const banners = await s.exec(`return [...document.querySelectorAll('.update-banner')].map((b) => b.textContent);`);
  assert.deepEqual(banners, ['🚀앱 새 버전 업데이트 가능v1.0.2 → v1.1.0DMG 열기']);
}

test('the update banner shows on the setup screen', async () => {
  const world = await offeringWorld('app-update-setup', 'empty');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.setup-card');
  await expectOfferBanner(s);
  await world.shot('banner-setup-screen');
});

test('a newer version is downloaded to the temporary folder and handed to the opener', async () => {
  const world = await offeringWorld('app-update', 'installed');
  after(() => world.close());
  const s = await world.start();
  await s.waitFind('.url-input');
  await expectOfferBanner(s);
  await world.shot('banner');

  await s.click('.update-banner button.btn-update', 'DMG 열기');
  await s.waitFind('.update-banner.success .update-title', '새 버전 설치 준비됨');
  assert.equal(await s.find('.update-banner .update-title', '앱 새 버전 업데이트 가능'), null);
  assert.ok((await s.text('.update-banner.success .update-sub')).startsWith('새 버전 DMG를 열었어요.'));
  await world.shot('installer-opened');

  // The image lies in a new folder of its own in the temporary folder.
  const opened = await waitFor('the opener to be called', () => existsSync(world.dirs.opened) && readFileSync(world.dirs.opened, 'utf8'));
  const folders = readdirSync(world.dirs.tmp).filter((n) => n.startsWith('orvel-update-'));
  assert.equal(folders.length, 1);
  const installer = join(world.dirs.tmp, folders[0], 'OrvelDownloader-1.1.0.deb');
  assert.ok(readFileSync(installer).equals(image));
  assert.equal(statSync(join(world.dirs.tmp, folders[0])).mode & 0o777, 0o700);
  assert.equal(opened, `${installer}\n`);
  assert.ok(world.maker.requests.includes('/downloads/OrvelDownloader-1.1.0.deb'));
});
