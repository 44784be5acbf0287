// The screens checked in the browser: what the stand-in native answers, and what must show.
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';

const thumbnail = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><defs><linearGradient id="g"><stop offset="0" stop-color="#3b82f6"/><stop offset="1" stop-color="#a855f7"/></linearGradient></defs><rect width="320" height="180" fill="url(#g)"/><circle cx="160" cy="90" r="34" fill="#fff8"/></svg>',
)}`;

export const info = {
  title: '서울 야경 드라이브 4K — 한강 다리 전부 건너기', duration: 3725, thumbnail, uploader: '야경채널', view_count: 1234567,
  max_height: 2160, max_fps: 60, max_abr: 129.5, max_vcodec: 'VP9', max_acodec: 'Opus', is_live: false, chapter_count: 12,
};

export const quiet = {
  'plugin:clipboard-manager|read_text': '',
  'plugin:path|resolve_directory': '/home/user/Downloads',
  'plugin:notification|is_permission_granted': true,
  'plugin:notification|notify': null,
  check_app_update: { current_version: '1.0.2', latest_version: '1.0.2', update_available: false, release_notes_url: '' },
  check_yt_dlp_update: { current_version: '2025.06.30', latest_version: '2025.06.30', update_available: false },
  fetch_announcement: null,
};

const progress = (p) => ({
  percent: 0, speed: '', eta: '', total_size: '', status: 'downloading', message: '', current_part: 0, total_parts: 0, ...p,
});

async function addJob(page, url, title) {
  await page.getByPlaceholder('링크를 복사하거나 끌어다 놓으세요').fill(url);
  await page.getByRole('heading', { name: title }).waitFor();
  await page.locator('.btn-download').click();
}

async function style(page, selector, property) {
  return page.locator(selector).first().evaluate((el, p) => getComputedStyle(el)[p], property);
}

// Whether the select's chevron is on screen: grey (#999) pixels in the strip 2 to 24 px from its right edge,
// inside its border. The option text sits at the left and the field behind it is near black.
async function chevronDrawn(select) {
  const png = PNG.sync.read(await select.screenshot());
  for (let y = 2; y < png.height - 2; y += 1) {
    for (let x = png.width - 24; x < png.width - 2; x += 1) {
      const [r, g, b] = png.data.subarray((y * png.width + x) * 4);
      if (r > 120 && r < 190 && Math.abs(r - g) < 12 && Math.abs(g - b) < 12) return true;
    }
  }
  return false;
}

export const scenarios = [
  {
    name: 'fields',
    picture: false,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true },
      storage: { advOpen: '1', adv: JSON.stringify({ sectionEnabled: true }) },
    },
    async check(page) {
      const select = page.locator('select.input');
      await select.waitFor();
      for (const focused of [false, true]) {
        if (focused) await select.focus();
        assert.equal(await select.evaluate((el) => el === document.activeElement), focused);
        const images = await select.evaluate((el) => getComputedStyle(el).backgroundImage);
        assert.match(images, /^linear-gradient\(.*rgb\(153, 153, 153\).*\), linear-gradient\(/);
        assert.equal(await chevronDrawn(select), true, `chevron drawn ${focused ? 'in focus' : 'at rest'}`);
      }
      // A digit typed with the caret between the zeros of a time field is the number typed.
      const seconds = page.locator('.time-unit').nth(2);
      await seconds.click();
      for (const [digit, shown] of [['2', '02'], ['5', '25']]) {
        await seconds.evaluate((el) => el.setSelectionRange(1, 1));
        await page.keyboard.type(digit);
        assert.equal(await seconds.inputValue(), shown);
      }
    },
  },
  {
    name: 'loading',
    bridge: { answers: quiet, silent: ['check_binaries_ready'] },
    async check(page) {
      await page.getByText('확인 중...').waitFor();
      assert.equal(await page.locator('.setup-loading .logo-mark').textContent(), '▼');
    },
  },
  {
    name: 'setup',
    bridge: {
      answers: {
        ...quiet, check_binaries_ready: false,
        check_app_update: { current_version: '1.0.2', latest_version: '1.1.0', update_available: true, release_notes_url: '' },
      },
      silent: ['setup_binaries'],
    },
    async check(page) {
      await page.getByText('🎬 처음 실행이네요').waitFor();
      await page.getByText('앱 새 버전 업데이트 가능').waitFor();
      assert.equal(await page.locator('.setup-meta code').textContent(), '~/.local/share/com.halvern.reelfetch/binaries');
      await page.getByRole('button', { name: '⬇ 다운로드 시작' }).click();
      await page.locator('.setup-progress .status', { hasText: '준비 중...' }).waitFor();
      assert.equal(await page.locator('.pct').textContent(), '0.0%');
      await page.evaluate(() => window.__ipc.emit([['setup-progress', {
        step: 'ffmpeg', percent: 42.5, downloaded_mb: 89.3, total_mb: 210, message: 'ffmpeg 다운로드 중 (89.3 / 210.0 MB)',
      }]]));
      await page.getByText('42.5%').waitFor();
    },
  },
  {
    name: 'main',
    fullPage: true,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true }, infoByUrl: { 'https://www.youtube.com/watch?v=night': info },
      held: ['get_video_info'],
    },
    async check(page) {
      const field = page.getByPlaceholder('링크를 복사하거나 끌어다 놓으세요');
      await field.pressSequentially('https://www.youtube.com/watch?v=night', { delay: 5 });
      await page.getByText('정보 불러오는 중...').waitFor();
      await page.waitForFunction(() => window.__calls.some((c) => c.args.url === 'https://www.youtube.com/watch?v=night'));
      await page.evaluate(() => window.__release());
      await page.getByRole('heading', { name: info.title }).waitFor();
      assert.equal(await page.getByText('🎬 최대 4K (2160p60) VP9').count(), 1);
      assert.equal(await page.getByText('⏱ 1:02:05').count(), 1);
      const calls = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'get_video_info').map((c) => c.args.url));
      // A slow machine may pause 500 ms mid-typing and look up a prefix; only the last lookup must be the link.
      assert.equal(calls.at(-1), 'https://www.youtube.com/watch?v=night');
      assert.equal(await page.getByRole('button', { name: '⬇ 다운로드 시작' }).isEnabled(), true);
      assert.match(await style(page, '.card', 'backdropFilter'), /blur\(40px\)/);
      assert.equal(await style(page, '.app', 'maxWidth'), '700px');
      assert.match(await style(page, '.seg-btn.active', 'backgroundImage'), /linear-gradient/);
      await page.getByText('⚙ 고급 설정').click();
      await page.getByText('구간 자르기').click();
      await page.locator('.time-row').waitFor();
      await page.mouse.move(0, 0);
    },
  },
  {
    // The window's minimum width: the header's row still fits across, brand link included.
    name: 'narrow',
    viewport: { width: 640, height: 720 },
    bridge: { answers: { ...quiet, check_binaries_ready: true } },
    async check(page) {
      await page.locator('.brand-orvelworks').waitFor();
      const box = await page.evaluate(() => {
        const header = document.querySelector('.header');
        const padding = parseFloat(getComputedStyle(header).paddingRight);
        return {
          right: header.getBoundingClientRect().right - padding,
          items: [...header.children].map((e) => [e.className || e.tagName, e.getBoundingClientRect().right]),
          pageWidth: document.documentElement.scrollWidth,
          viewWidth: document.documentElement.clientWidth,
        };
      });
      for (const [name, right] of box.items) assert.ok(right <= box.right + 0.5, `${name} ends at ${right}, past the header's ${box.right}`);
      assert.ok(box.pageWidth <= box.viewWidth, `the page is ${box.pageWidth} px wide in a ${box.viewWidth} px view`);
      assert.equal(await page.locator('.brand-orvelworks').textContent(), 'Orvelworks');
    },
  },
  {
    name: 'queue',
    fullPage: true,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true },
      storage: { libOpen: '1' },
      infoByUrl: {
        'https://www.youtube.com/watch?v=night': info,
        'https://www.twitch.tv/videos/777': { ...info, title: '주말 합방 다시보기 3부', max_height: 1080, chapter_count: 0 },
      },
      jobs: [
        {
          events: [
            [80, 'download-progress', progress({ percent: 12.5, speed: '5.2MiB/s' })],
            [80, 'download-progress', progress({ percent: 71.3, speed: '6.0MiB/s' })],
            [80, 'download-progress', progress({ percent: 100, status: 'merging', message: '영상과 음성 합치는 중...' })],
            [80, 'download-progress', progress({ percent: 100, status: 'finished', message: '완료' })],
          ],
        },
        {
          open: true,
          events: [
            [80, 'download-progress', progress({ percent: 100, speed: '4.0MiB/s', current_part: 1, total_parts: 3 })],
            [80, 'download-progress', progress({ percent: 63, speed: '4.1MiB/s', current_part: 2, total_parts: 3 })],
          ],
        },
      ],
    },
    // The picture is the queue and history cards together, from the queue's top to the history's bottom.
    picture: {
      name: 'queue-history',
      // In page coordinates (the full-page picture ignores scrolling), widened to whole pixels so the size holds.
      clip: (page) => page.evaluate(() => {
        const [top, bottom] = ['.queue-card', '.library-card'].map((s) => document.querySelector(s).getBoundingClientRect());
        const x = Math.floor(Math.min(top.left, bottom.left) + window.scrollX);
        const y = Math.floor(top.top + window.scrollY);
        const right = Math.ceil(Math.max(top.right, bottom.right) + window.scrollX);
        return { x, y, width: right - x, height: Math.ceil(bottom.bottom + window.scrollY) - y };
      }),
    },
    async check(page) {
      await addJob(page, 'https://www.youtube.com/watch?v=night', info.title);
      await page.locator('.queue-item.q-completed').waitFor();
      await page.locator('.library-card .queue-item', { hasText: '방금' }).waitFor();
      await addJob(page, 'https://www.twitch.tv/videos/777', '주말 합방 다시보기 3부');
      await page.getByText('⬇ 63.0% · 4.1MiB/s').waitFor();
      assert.equal(await page.getByText('📑 파트 2/3').count(), 1);
      assert.equal(await page.locator('.btn-download').textContent(), '⊕ 큐에 추가');
      assert.equal(await page.getByRole('button', { name: '완료 항목 비우기' }).count(), 1);
      assert.equal(await page.locator('.queue-summary').textContent(), '✓ 1개 완료');
      const notes = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => c.args));
      assert.deepEqual(notes, [{ options: { title: '다운로드 완료', body: info.title } }]);
      await page.mouse.move(0, 0);
    },
  },
  {
    // Every option row is reached by Tab in its place, wears the focus ring there, flips with Space and Enter,
    // and is a named checkbox; a click on the row flips it once.
    name: 'option rows by keyboard',
    picture: false,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true },
      infoByUrl: { 'https://www.youtube.com/watch?v=live': { ...info, is_live: true } },
      storage: { advOpen: '1', adv: JSON.stringify({ subtitlesEnabled: true, sectionEnabled: true }) },
    },
    async check(page) {
      await page.getByPlaceholder('링크를 복사하거나 끌어다 놓으세요').fill('https://www.youtube.com/watch?v=live');
      await page.getByText('라이브 처음부터 녹화').waitFor();
      const rows = ['자막 다운로드', '자동 생성 자막 포함 (CC)', '영상 파일에 자막 임베드', 'SponsorBlock', '챕터별 분할', '구간 자르기', '라이브 처음부터 녹화'];
      // What has the focus, as a screen reader names it, and the ring of the box drawn beside it.
      const focused = () => page.evaluate(() => {
        const el = document.activeElement;
        if (el.type === 'checkbox') {
          return `checkbox ${document.getElementById(el.getAttribute('aria-labelledby')).textContent}`;
        }
        if (el.tagName === 'SELECT') return 'select';
        return el.classList.contains('time-unit') ? 'time' : el.placeholder || el.textContent;
      });
      const ringOf = (name) => page.getByRole('checkbox', { name, exact: true })
        .evaluate((el) => getComputedStyle(el.nextElementSibling).boxShadow);
      await page.locator('.adv-toggle').focus();
      const seen = [];
      for (let i = 0; i < 16; i += 1) {
        await page.keyboard.press('Tab');
        const now = await focused();
        seen.push(now);
        if (now.startsWith('checkbox ')) {
          assert.match(await ringOf(now.slice(9)), /0px 0px 0px 4px/, `the focus ring of ${now}`);
        }
      }
      assert.deepEqual(seen, [
        `checkbox ${rows[0]}`, 'ko,en,ja', ...rows.slice(1, 6).map((r) => `checkbox ${r}`),
        ...Array(6).fill('time'), `checkbox ${rows[6]}`, '예: 5', 'select',
      ]);
      // At rest, no ring.
      await page.locator('.url-input').focus();
      assert.doesNotMatch(await ringOf('SponsorBlock'), /4px/);

      const box = page.getByRole('checkbox', { name: 'SponsorBlock', exact: true });
      assert.equal(await box.isChecked(), false);
      await box.focus();
      await page.keyboard.press('Space');
      assert.equal(await box.isChecked(), true);
      await page.locator('.check.on').nth(1).waitFor();
      await page.keyboard.press('Enter');
      assert.equal(await box.isChecked(), false);
      await page.keyboard.press('Enter');
      assert.equal(await box.isChecked(), true);
      // One click anywhere on a row flips it once.
      const chapters = page.getByRole('checkbox', { name: '챕터별 분할', exact: true });
      for (const want of [true, false]) {
        await page.getByText('영상의 챕터마다 별도 파일로 저장').click();
        assert.equal(await chapters.isChecked(), want);
      }
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('adv')));
      assert.deepEqual([stored.sponsorblock, stored.splitChapters], [true, false]);
      await page.getByText('3개 활성').waitFor();
    },
  },
  {
    // Clicked, a time field holds its whole content selected, so that two digits typed are its value.
    name: 'time field clicked',
    picture: false,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true },
      storage: { advOpen: '1', adv: JSON.stringify({ sectionEnabled: true, downloadSection: '00:08:00-00:59:00' }) },
    },
    async check(page) {
      const fields = page.locator('.time-unit');
      await fields.first().waitFor();
      for (const [index, before] of [[1, '08'], [4, '59']]) {
        assert.equal(await fields.nth(index).inputValue(), before);
        await fields.nth(index).click();
        await page.keyboard.type('18');
        assert.equal(await fields.nth(index).inputValue(), '18');
      }
    },
  },
  {
    // Storage that cannot be read is a first start; storage that cannot be written is skipped.
    name: 'storage refused',
    picture: false,
    bridge: {
      answers: { ...quiet, check_binaries_ready: true, 'plugin:dialog|open': '/home/user/picked' },
      storage: { advOpen: '1', outputDir: '/stored' },
      refusedStorage: ['getItem', 'setItem', 'removeItem'],
    },
    async check(page) {
      const folder = page.getByPlaceholder('폴더를 선택해주세요');
      await page.getByText('⚙ 고급 설정').waitFor();
      await page.waitForFunction(() => document.querySelector('.folder-input').value === '/home/user/Downloads');
      assert.equal(await page.getByText('자막 다운로드').count(), 0);
      await page.getByText('⚙ 고급 설정').click();
      await page.getByText('SponsorBlock').click();
      await page.getByText('1개 활성').waitFor();
      await page.getByText('📁 저장위치').click();
      await page.waitForFunction(() => document.querySelector('.folder-input').value === '/home/user/picked');
      assert.equal(await folder.inputValue(), '/home/user/picked');
    },
  },
  {
    // A save folder too long for its field shows its end; the whole path shows on hover.
    name: 'long save folder',
    picture: false,
    viewport: { width: 640, height: 720 },
    bridge: {
      answers: { ...quiet, check_binaries_ready: true, 'plugin:dialog|open': '/home/user/동영상/짧은' },
      storage: { outputDir: `/home/user/동영상/${'아주 긴 폴더 이름이 들어간 '.repeat(3)}/고른 폴더` },
    },
    async check(page) {
      const field = page.locator('.folder-input');
      await field.waitFor();
      const view = () => field.evaluate((el) => ({
        left: el.scrollLeft, hidden: el.scrollWidth - el.clientWidth, title: el.title, value: el.value,
      }));
      const long = await view();
      assert.ok(long.hidden > 0, 'the path does not fit');
      assert.ok(long.left >= long.hidden - 1, `scrolled to ${long.left} of ${long.hidden}`);
      assert.equal(long.title, long.value);
      // Narrower still: the end stays in view.
      await page.setViewportSize({ width: 560, height: 720 });
      await page.waitForFunction(() => {
        const el = document.querySelector('.folder-input');
        return el.scrollLeft >= el.scrollWidth - el.clientWidth - 1;
      });
      // A path that fits is shown from its start.
      await page.getByText('📁 저장위치').click();
      await page.waitForFunction(() => document.querySelector('.folder-input').value === '/home/user/동영상/짧은');
      const short = await view();
      assert.deepEqual([short.left, short.hidden, short.title], [0, 0, '/home/user/동영상/짧은']);
    },
  },
  {
    // A long folder just picked shows its end at once, with no resize to set it right: the field keeps its
    // width when its text changes.
    name: 'long save folder picked',
    picture: false,
    viewport: { width: 640, height: 720 },
    bridge: {
      answers: { ...quiet, check_binaries_ready: true, 'plugin:dialog|open': `/home/user/${'새로 고른 아주 긴 폴더 '.repeat(4)}/끝` },
      storage: { outputDir: '/home/user/짧은' },
    },
    async check(page) {
      const field = page.locator('.folder-input');
      await page.waitForFunction(() => document.querySelector('.folder-input')?.value === '/home/user/짧은');
      await page.getByText('📁 저장위치').click();
      await page.waitForFunction(() => document.querySelector('.folder-input').value.endsWith('/끝'));
      const picked = await field.evaluate((el) => ({ left: el.scrollLeft, hidden: el.scrollWidth - el.clientWidth }));
      assert.ok(picked.hidden > 0, 'the path does not fit');
      assert.ok(picked.left >= picked.hidden - 1, `scrolled to ${picked.left} of ${picked.hidden}`);
    },
  },
  {
    // Cleared with Backspace, a GIF field stays empty and takes the number typed next; one left out of its
    // bounds shows the bound once Tab leaves it.
    name: 'gif fields typed',
    picture: false,
    bridge: { answers: { ...quiet, check_binaries_ready: true } },
    async check(page) {
      await page.getByText('🎞 GIF 움짤').click();
      const [fps, width] = [page.getByRole('spinbutton').nth(0), page.getByRole('spinbutton').nth(1)];
      for (const [field, typed, left, stored] of [[fps, '10', '10', 10], [width, '480320', '1280', 1280]]) {
        await field.click();
        await page.keyboard.press('End');
        for (let i = 0; i < 3; i += 1) await page.keyboard.press('Backspace');
        assert.equal(await field.inputValue(), '');
        await page.keyboard.type(typed);
        assert.equal(await field.inputValue(), typed);
        await page.keyboard.press('Tab');
        assert.equal(await field.inputValue(), left);
        const key = field === fps ? 'gifFps' : 'gifWidth';
        assert.equal(await page.evaluate((k) => JSON.parse(localStorage.getItem('adv'))[k], key), stored);
      }
    },
  },
  {
    // The announcement by keyboard: it takes the focus, Tab and Shift+Tab go round its two buttons and never
    // reach the page behind, which cannot take the focus at all; Escape closes it without opening the link.
    name: 'announcement by keyboard',
    picture: false,
    bridge: {
      answers: {
        ...quiet, check_binaries_ready: true, 'open_url': null,
        fetch_announcement: {
          id: 'keys', title: '키보드 안내', body: '', image_url: '', link_url: 'https://halvern.com/news', button_text: '보기',
          show_from: '', show_until: '', accent: '',
        },
      },
    },
    async check(page) {
      await page.locator('.modal-card').waitFor();
      const focused = () => page.evaluate(() => {
        const el = document.activeElement;
        if (el.classList.contains('modal-card')) return 'card';
        return el.closest('.modal-card') ? el.textContent : `behind: ${el.tagName} ${el.className}`;
      });
      await page.waitForFunction(() => document.activeElement?.classList.contains('modal-card'));
      const seen = [];
      for (const key of ['Tab', 'Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        seen.push(await focused());
      }
      assert.deepEqual(seen, ['✕', '보기', '✕', '보기', '✕', '보기', '✕']);
      await page.locator('.url-input').evaluate((el) => el.focus());
      assert.equal(await focused(), '✕', 'a field behind the pop-up took the focus');

      await page.keyboard.press('Escape');
      await page.locator('.modal-overlay').waitFor({ state: 'detached' });
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('dismissedAnnouncements'))), ['keys']);
      assert.equal(await page.evaluate(() => window.__calls.some((c) => c.cmd === 'open_url')), false);
      await page.locator('.url-input').focus();
      assert.equal(await page.evaluate(() => document.activeElement.classList.contains('url-input')), true);
    },
  },
];
