// The page at the sizes the window allows, from its minimum of 640 x 720 to the 760 x 920 it opens at: the
// announcement fits and scrolls within itself, Korean lines break between words while long runs still wrap,
// and a failure told below the visible part of the window is brought into view.
import assert from 'node:assert/strict';
import { quiet } from './scenarios.js';

const sizes = [{ width: 640, height: 720 }, { width: 760, height: 920 }];
// Bounds for what the page does in a moment (a smooth scroll, a wheel's turn), with room for a busy machine.
const soon = { timeout: 10_000 };

const square = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="800" height="800"><rect width="800" height="800" fill="#a855f7"/><circle cx="400" cy="400" r="200" fill="#fff8"/></svg>',
)}`;
// No hyphen in it: a hyphen is a break of its own, and the link would wrap there without any help.
const longUrl = 'https://halvern.com/news/2025/orvel_release_notes_for_the_summer_update_with_a_very_long_path_name.html';
const longAnnouncement = {
  id: 'long', title: '여름 업데이트 안내: 한국어와 영어를 함께 쓰는 긴 제목도 낱말 사이에서 줄이 바뀝니다',
  body: [
    '새 버전에서 달라진 점을 알려드립니다. 화면이 작을 때도 카드 안의 글을 끝까지 읽을 수 있어요.',
    '다운로드 엔진을 한 번에 업데이트하고, 새 버전이 나오면 상단의 알림으로 바로 알려드립니다.',
    '쇼츠 자동 추출이 더 빨라졌습니다. 다시 본 구간이 없는 영상에서는 고르게 나누어 만듭니다.',
    '자막 언어를 여러 개 고를 수 있어요. 쉼표로 나누어 적으면 적은 차례대로 받아옵니다.',
    '라이브 방송을 처음부터 녹화합니다. 방송이 길면 받는 데 시간이 오래 걸릴 수 있어요.',
    '저장 폴더를 기억합니다. 다음에 앱을 열어도 마지막으로 고른 폴더에 그대로 저장됩니다.',
    '큐에 여러 영상을 넣을 수 있어요. 하나가 끝나면 다음 영상을 차례로 이어서 받습니다.',
    '기록에서 폴더를 바로 엽니다. 받은 파일이 어디에 있는지 더는 찾지 않아도 됩니다.',
    `자세한 내용: ${longUrl}`,
    // Latin only: a run this long must break somewhere, and inside Hangul that would read as a broken word.
    '파일 이름 예: Orvel_summer_update_2025_07_01_release_notes_final_final_really_final_v2.mp4',
    '문제가 있으면 언제든지 알려주세요. 보내주신 의견은 다음 업데이트에 꼭 반영하겠습니다.',
    '늘 써주셔서 감사합니다. 더 편한 다운로더가 되도록 앞으로도 꾸준히 다듬어 가겠습니다.',
  ].join('\n'),
  image_url: square, link_url: 'https://halvern.com/news', button_text: '자세히 보기', show_from: '', show_until: '', accent: '',
};

const rectOf = (page, selector) => page.locator(selector).first().evaluate((el) => {
  const { left, top, right, bottom } = el.getBoundingClientRect();
  return { left, top, right, bottom };
});
const viewOf = (page) => page.evaluate(() => ({
  width: document.documentElement.clientWidth, height: document.documentElement.clientHeight, scrollY: window.scrollY,
}));

function assertInside(inner, outer, what) {
  const fits = inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5
    && inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;
  assert.ok(fits, `${what} at ${JSON.stringify(inner)} is not inside ${JSON.stringify(outer)}`);
}

// The line breaks that fall between two Hangul syllables, as "앞|뒤", and how many lines each element's text
// takes. A break at a space, or after a line break of the text itself, is a break between words.
function linesAndBrokenWords(page, selector) {
  return page.locator(selector).evaluateAll((elements) => {
    const hangul = (ch) => ch >= '\uac00' && ch <= '\ud7a3';
    return elements.map((el) => {
      const broken = [];
      let lines = 0;
      let before = null;
      let lineTop = -Infinity;
      const range = document.createRange();
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.length; i += 1) {
          const ch = node.data[i];
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = range.getClientRects()[0];
          if (!box || /\s/.test(ch)) {
            before = null;
            continue;
          }
          if (box.top > lineTop + box.height / 2) {
            lines += 1;
            lineTop = box.top;
            if (before && hangul(before) && hangul(ch)) broken.push(`${before}|${ch}`);
          }
          before = ch;
        }
      }
      return { lines, broken };
    });
  });
}

// Text wider than its box: how far the widest of the elements runs past its own width.
const overflowOf = (page, selector) => page.locator(selector).evaluateAll(
  (elements) => Math.max(...elements.map((el) => el.scrollWidth - el.clientWidth)),
);

async function expectKoreanBreaks(page, selector, { wraps = true } = {}) {
  assert.equal(await page.locator(selector).first().evaluate((el) => getComputedStyle(el).wordBreak), 'keep-all', selector);
  for (const { lines, broken } of await linesAndBrokenWords(page, selector)) {
    if (wraps) assert.ok(lines > 1, `${selector} fits on one line, so it shows nothing of where lines break`);
    assert.deepEqual(broken, [], `${selector} breaks inside words`);
  }
}

// Turns the wheel at (x, y), then turns it back over the card and waits for the card to move: by then the
// first turn has been handled, whatever it moved.
async function wheelThenSettle(page, x, y, dy, card) {
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, dy);
  const before = await page.locator('.modal-card').evaluate((el) => el.scrollTop);
  await page.mouse.move(card.x, card.y);
  await page.mouse.wheel(0, before > 0 ? -120 : 120);
  await page.waitForFunction((top) => document.querySelector('.modal-card').scrollTop !== top, before, soon);
}

const announcementAt = ([size, buttonText]) => ({
  name: `long announcement at ${size.width}x${size.height}`,
  picture: false,
  viewport: size,
  bridge: {
    answers: {
      ...quiet, check_binaries_ready: true, open_url: null, fetch_announcement: { ...longAnnouncement, button_text: buttonText },
    },
    // The advanced card open makes the page behind taller than the window, so that it could scroll.
    storage: { advOpen: '1' },
  },
  async check(page) {
    const card = page.locator('.modal-card');
    await card.waitFor();
    await page.waitForFunction(() => document.querySelector('.modal-image').naturalWidth === 800);
    const view = await viewOf(page);
    const shownArea = { left: 0, top: 0, right: view.width, bottom: view.height };
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), 'the page behind cannot scroll');
    assertInside(await rectOf(page, '.modal-card'), shownArea, 'the card');
    const room = await card.evaluate((el) => ({ content: el.scrollHeight, shown: el.clientHeight }));
    assert.ok(room.content > room.shown + 100, `the card shows all of its ${room.content} px: nothing to scroll`);

    // Tab from the card: "✕", then the link button, scrolled into the card's view and the window's.
    await page.waitForFunction(() => document.activeElement?.classList.contains('modal-card'));
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), buttonText);
    await page.waitForFunction(() => {
      const button = document.querySelector('.modal-actions .btn').getBoundingClientRect();
      const shown = document.querySelector('.modal-card').getBoundingClientRect();
      return button.top >= shown.top && button.bottom <= shown.bottom;
    }, null, soon);
    assertInside(await rectOf(page, '.modal-actions .btn'), shownArea, 'the focused button');
    assertInside(await rectOf(page, '.modal-actions .btn'), await rectOf(page, '.modal-card'), 'the focused button');
    assert.ok((await overflowOf(page, '.modal-actions .btn')) <= 0, 'the button text is cut off');

    // The wheel over the card scrolls the card, and never the page behind: not over the card, not at the
    // card's end, not over the dim layer around it.
    await card.evaluate((el) => { el.scrollTop = 0; });
    const box = await rectOf(page, '.modal-card');
    const middle = { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(() => document.querySelector('.modal-card').scrollTop > 0, null, soon);
    await card.evaluate((el) => { el.scrollTop = el.scrollHeight; });
    await wheelThenSettle(page, middle.x, middle.y, 400, middle);
    await wheelThenSettle(page, 8, view.height / 2, 400, middle);
    assert.equal((await viewOf(page)).scrollY, 0, 'the page behind the pop-up scrolled');

    // Korean lines break between words; the long link and file name wrap inside the card.
    await expectKoreanBreaks(page, '.modal-title');
    await expectKoreanBreaks(page, '.modal-body');
    assert.ok((await overflowOf(page, '.modal-body')) <= 0, 'the long link runs past the card');
    assert.ok(await page.locator('.modal-body').evaluate((el, url) => {
      const range = document.createRange();
      const text = el.firstChild;
      const at = text.data.indexOf(url);
      range.setStart(text, at);
      range.setEnd(text, at + url.length);
      return range.getClientRects().length > 1 && range.getBoundingClientRect().right <= el.getBoundingClientRect().right + 0.5;
    }, longUrl), 'the long link does not wrap inside the card');
  },
});

// The window's minimum size: banners, the information card's title and the error line wrap their Korean
// between words, and a long path in a failure wraps inside the line.
const koreanLines = {
  name: 'korean lines at 640x720',
  picture: false,
  viewport: sizes[0],
  bridge: {
    answers: {
      ...quiet, check_binaries_ready: true, install_app_update: 'dmg-opened',
      check_app_update: { current_version: '1.0.2', latest_version: '1.1.0', update_available: true, release_notes_url: '' },
    },
    failures: {
      open_folder: '저장 폴더를 열 수 없습니다. 폴더가 옮겨졌거나 지워지지 않았는지 확인해주세요: '
        + '/home/user/Videos/very_long_folder_name_without_any_breaks_2025_07_01_final_final_final (os error 2)',
    },
    infoByUrl: {
      'https://www.youtube.com/watch?v=ko': {
        title: '한국어와 영어를 함께 쓰는 긴 제목: 서울 야경 드라이브와 한강 다리 전부 건너기', duration: 3725, thumbnail: '',
        uploader: '야경채널', view_count: 1234567, max_height: 1080, max_fps: 30, max_abr: 129.5, max_vcodec: 'H.264',
        max_acodec: 'AAC', is_live: false, chapter_count: 0,
      },
    },
  },
  async check(page) {
    await page.getByRole('button', { name: 'DMG 열기' }).click();
    await page.getByText('새 버전 설치 준비됨').waitFor();
    await page.getByPlaceholder('링크를 복사하거나 끌어다 놓으세요').fill('https://www.youtube.com/watch?v=ko');
    await page.locator('.preview .title').waitFor();
    await page.getByRole('button', { name: '📂 저장폴더' }).click();
    await page.locator('.error').waitFor();
    await expectKoreanBreaks(page, '.update-banner.success .update-sub');
    await expectKoreanBreaks(page, '.preview .title');
    await expectKoreanBreaks(page, '.error');
    assert.ok((await overflowOf(page, '.error, .update-sub, .preview .title')) <= 0, 'a text runs past its box');
    const view = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(view[0] <= view[1], `the page is ${view[0]} px wide in a ${view[1]} px view`);
  },
};

// A failed update leaves its text in the error line under the save-folder card, below the visible part of
// the window at the minimum size: the page brings the line into view, and the line keeps its place.
const failureAt = ([banner, command, button, text]) => ({
  name: `failed ${banner} update brought into view`,
  picture: false,
  viewport: sizes[0],
  bridge: {
    answers: {
      ...quiet, check_binaries_ready: true,
      ...(banner === 'engine'
        ? { check_yt_dlp_update: { current_version: '2025.01.01', latest_version: '2025.06.30', update_available: true } }
        : { check_app_update: { current_version: '1.0.2', latest_version: '1.1.0', update_available: true, release_notes_url: '' } }),
    },
    failures: { [command]: text },
  },
  async check(page) {
    await page.getByRole('button', { name: button }).click();
    const line = page.locator('.error');
    await line.waitFor();
    assert.equal(await line.textContent(), `⚠ ${text}`);
    const placed = await line.evaluate((el) => ({
      pageTop: el.getBoundingClientRect().top + window.scrollY,
      after: el.previousElementSibling.textContent,
      before: el.nextElementSibling.className,
    }));
    assert.ok(placed.pageTop > (await viewOf(page)).height, 'the line lies inside the window unscrolled: nothing to bring into view');
    assert.ok(placed.after.includes('저장폴더') && placed.before.includes('btn-download'), 'the line moved from its place');
    await page.waitForFunction(() => {
      const box = document.querySelector('.error').getBoundingClientRect();
      return box.top >= 0 && box.bottom <= document.documentElement.clientHeight;
    }, null, soon);
  },
});

export const fitScenarios = [
  // The maker's button text may be long; at the narrowest it takes more than the card's width on one line.
  ...[[sizes[0], '새 버전 소개 페이지에서 달라진 점을 하나하나 자세히 보기'], [sizes[1], '자세히 보기']].map(announcementAt),
  koreanLines,
  ...[
    ['engine', 'update_yt_dlp', '업데이트', 'SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다'],
    ['application', 'install_app_update', 'DMG 열기', '설치 파일 SHA-256 불일치'],
  ].map(failureAt),
];
