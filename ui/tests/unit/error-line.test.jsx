// A failure put into the error line while the line lies outside the visible part of the window brings it into
// view; the line itself keeps its place in the column.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent } from '@testing-library/react';
import { installNative } from './native.js';
import { renderMain, screen, urlField, waitFor } from './render.jsx';

const WINDOW_HEIGHT = 720;
const appUpdate = { current_version: '1.0.2', latest_version: '1.1.0', update_available: true, release_notes_url: '' };
const engineUpdate = { current_version: '2025.01.01', latest_version: '2025.06.30', update_available: true };
const drop = (container, text) => fireEvent.drop(container.querySelector('.app'), {
  dataTransfer: { getData: (type) => (type === 'text/plain' ? text : '') },
});

// jsdom lays nothing out: the window is given a height and the error line a place, every other box sits at the
// top, and each scroll asked of an element is written down instead of done.
let errorLineTop;
let scrolls;
beforeEach(() => {
  errorLineTop = 1200;
  scrolls = [];
  vi.spyOn(document.documentElement, 'clientHeight', 'get').mockReturnValue(WINDOW_HEIGHT);
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function place() {
    const top = this.classList.contains('error') ? errorLineTop : 0;
    const height = this.classList.contains('error') ? 45 : 0;
    return { x: 0, y: top, left: 0, top, right: 600, bottom: top + height, width: 600, height };
  });
  Element.prototype.scrollIntoView = function scrollIntoView(options) {
    scrolls.push([this.className, this.textContent, options]);
  };
});
afterEach(() => {
  vi.restoreAllMocks();
  delete Element.prototype.scrollIntoView;
});

const scrolledTo = (text) => [['error', `⚠ ${text}`, { block: 'nearest', behavior: 'smooth' }]];

describe('error line brought into view', () => {
  it.each([
    ['a failed engine update', (native) => native.on('check_yt_dlp_update', () => engineUpdate)
      .on('update_yt_dlp', () => { throw 'SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다'; }),
    async () => fireEvent.click(await screen.findByRole('button', { name: '업데이트' })),
    'SHA256SUMS에서 다운로드 엔진 항목을 찾을 수 없습니다'],
    ['a failed application update', (native) => native.on('check_app_update', () => appUpdate)
      .on('install_app_update', () => { throw '설치 파일 SHA-256 불일치'; }),
    async () => fireEvent.click(await screen.findByRole('button', { name: 'DMG 열기' })),
    '설치 파일 SHA-256 불일치'],
    ['a failed lookup', (native) => native.on('get_video_info', () => { throw 'ERROR: Unsupported URL'; }),
      async () => fireEvent.change(urlField(), { target: { value: 'https://youtu.be/x' } }),
      'ERROR: Unsupported URL'],
    ['a save folder that cannot be opened', (native) => native.on('open_folder', () => { throw '폴더를 열 수 없습니다 (os error 2)'; }),
      async () => fireEvent.click(await screen.findByRole('button', { name: '📂 저장폴더' })),
      '폴더를 열 수 없습니다 (os error 2)'],
    ['a drop without a supported link', () => {}, async (container) => drop(container, 'https://example.com/page'),
      '지원하는 동영상 링크가 아닙니다'],
  ])('after %s, below the window', async (_, answers, act_, text) => {
    const native = installNative();
    answers(native);
    const { container } = await renderMain();
    await act_(container);
    await waitFor(() => expect(container.querySelector('.error')?.textContent).toBe(`⚠ ${text}`));
    await waitFor(() => expect(scrolls).toEqual(scrolledTo(text)));
    // In its place: under the save-folder card, above the main button.
    const line = container.querySelector('.error');
    expect(line.previousElementSibling.textContent).toContain('저장폴더');
    expect(line.nextElementSibling.classList.contains('btn-download')).toBe(true);
  });

  it.each([
    ['inside the window', 300],
    ['touching its bottom edge', WINDOW_HEIGHT - 45],
  ])('leaves the page where it is when the line is %s', async (_, top) => {
    errorLineTop = top;
    installNative().on('check_yt_dlp_update', () => engineUpdate).on('update_yt_dlp', () => { throw '체크섬 불일치'; });
    const { container } = await renderMain();
    fireEvent.click(await screen.findByRole('button', { name: '업데이트' }));
    await waitFor(() => expect(container.querySelector('.error')?.textContent).toBe('⚠ 체크섬 불일치'));
    await act(async () => {});
    expect(scrolls).toEqual([]);
  });

  it('brings the same text into view again when it is told again, after the user has scrolled away', async () => {
    installNative();
    const { container } = await renderMain();
    drop(container, 'not a link at all');
    await waitFor(() => expect(scrolls).toHaveLength(1));
    drop(container, 'not a link at all');
    await waitFor(() => expect(scrolls).toEqual([...scrolledTo('지원하는 동영상 링크가 아닙니다'), ...scrolledTo('지원하는 동영상 링크가 아닙니다')]));
  });
});
