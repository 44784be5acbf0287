import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent } from '@testing-library/react';
import { deferred, installNative } from './native.js';
import { renderApp, renderMain, sampleInfo, screen, urlField, waitFor } from './render.jsx';
import { announcementToShow } from '../../src/announcement.js';

const appUpdate = { current_version: '1.0.2', latest_version: '1.1.0', update_available: true, release_notes_url: '' };
const engineUpdate = { current_version: '2025.01.01', latest_version: '2025.06.30', update_available: true };
const banners = (container) => [...container.querySelectorAll('.update-banner')].map((b) => b.querySelector('.update-title').textContent);
const detail = (container, title) => [...container.querySelectorAll('.update-banner')]
  .find((b) => b.textContent.includes(title)).querySelector('.update-sub').textContent;

describe('update banners', () => {
  it('installs the application update: busy label, progress texts, then the done banner and the engine banner', async () => {
    const native = installNative().on('check_app_update', () => appUpdate).on('check_yt_dlp_update', () => engineUpdate);
    const install = deferred();
    native.on('install_app_update', () => install.promise);
    const { container } = await renderMain();
    await waitFor(() => expect(banners(container)).toEqual(['앱 새 버전 업데이트 가능']));
    // The engine check answers on its own; the note joins the banner once it has.
    await waitFor(() => expect(detail(container, '앱 새 버전')).toBe('v1.0.2 → v1.1.0 · 엔진 업데이트는 앱 업데이트 후 진행돼요'));
    fireEvent.click(screen.getByRole('button', { name: 'DMG 열기' }));
    expect(screen.getByRole('button', { name: '준비 중...' }).disabled).toBe(true);
    act(() => native.emit('update-progress', '설치 파일 다운로드 중... 40%'));
    expect(screen.getByRole('button', { name: '설치 파일 다운로드 중... 40%' })).toBeTruthy();
    install.resolve('dmg-opened');
    await waitFor(() => expect(banners(container)).toEqual(['다운로드 엔진 업데이트 가능', '새 버전 설치 준비됨']));
    expect(detail(container, '새 버전 설치 준비됨'))
      .toBe('새 버전 DMG를 열었어요. 이 앱을 종료한 뒤, 열린 창에서 앱을 Applications 폴더로 끌어 교체해주세요.');
    fireEvent.click(screen.getByRole('button', { name: '닫기' }));
    expect(banners(container)).toEqual(['다운로드 엔진 업데이트 가능']);
  });

  it('keeps the application banner after a failed install and shows the text in the error line', async () => {
    const native = installNative().on('check_app_update', () => appUpdate);
    native.on('install_app_update', () => { throw '설치 파일 SHA-256 불일치'; });
    const { container } = await renderMain();
    fireEvent.click(await screen.findByRole('button', { name: 'DMG 열기' }));
    await waitFor(() => expect(container.querySelector('.error').textContent).toBe('⚠ 설치 파일 SHA-256 불일치'));
    expect(screen.getByRole('button', { name: 'DMG 열기' }).disabled).toBe(false);
  });

  it('updates the engine: done banner with the new version, closed for good', async () => {
    const native = installNative().on('check_yt_dlp_update', () => engineUpdate);
    const update = deferred();
    native.on('update_yt_dlp', () => update.promise);
    const { container } = await renderMain();
    await waitFor(() => expect(banners(container)).toEqual(['다운로드 엔진 업데이트 가능']));
    expect(detail(container, '엔진')).toBe('2025.01.01 → 2025.06.30');
    fireEvent.click(screen.getByRole('button', { name: '업데이트' }));
    expect(screen.getByRole('button', { name: '준비 중...' })).toBeTruthy();
    act(() => native.emit('update-progress', ''));
    expect(screen.getByRole('button', { name: '업데이트 중...' })).toBeTruthy();
    update.resolve('2025.06.30');
    await waitFor(() => expect(banners(container)).toEqual(['업데이트 완료']));
    expect(detail(container, '업데이트 완료')).toBe('현재 버전: 2025.06.30');
    fireEvent.click(screen.getByRole('button', { name: '닫기' }));
    expect(banners(container)).toEqual([]);
  });

  it('keeps the engine banner after a failed update', async () => {
    const native = installNative().on('check_yt_dlp_update', () => engineUpdate);
    native.on('update_yt_dlp', () => { throw 'yt-dlp 체크섬 불일치'; });
    const { container } = await renderMain();
    fireEvent.click(await screen.findByRole('button', { name: '업데이트' }));
    await waitFor(() => expect(container.querySelector('.error').textContent).toBe('⚠ yt-dlp 체크섬 불일치'));
    expect(banners(container)).toEqual(['다운로드 엔진 업데이트 가능']);
    expect(screen.getByRole('button', { name: '업데이트' }).disabled).toBe(false);
  });

  it('disables both update buttons while a job downloads', async () => {
    const native = installNative().on('check_app_update', () => appUpdate).on('check_yt_dlp_update', () => engineUpdate);
    native.on('get_video_info', () => sampleInfo).on('download_video', () => deferred().promise);
    native.on('install_app_update', () => 'dmg-opened');
    await renderMain();
    await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).not.toBe(''));
    fireEvent.change(urlField(), { target: { value: 'https://youtu.be/a' } });
    await screen.findByText('테스트 영상', { selector: 'h2' });
    fireEvent.click(screen.getByRole('button', { name: '⬇ 다운로드 시작' }));
    await waitFor(() => expect(native.callsOf('download_video')).toHaveLength(1));
    expect(screen.getByRole('button', { name: 'DMG 열기' }).disabled).toBe(true);
  });

  it('ignores failed checks', async () => {
    const native = installNative();
    native.on('check_app_update', () => { throw 'offline'; }).on('check_yt_dlp_update', () => { throw 'offline'; });
    native.on('fetch_announcement', () => { throw 'offline'; });
    const { container } = await renderMain();
    await waitFor(() => expect(native.callsOf('fetch_announcement')).toHaveLength(1));
    await act(async () => {});
    expect(banners(container)).toEqual([]);
    expect(container.querySelector('.error, .modal-overlay')).toBeNull();
  });

  it('shows the application banner on the setup screen without the engine note, and no engine check or announcement', async () => {
    const native = installNative().on('check_binaries_ready', () => false);
    native.on('check_app_update', () => appUpdate).on('check_yt_dlp_update', () => engineUpdate);
    const { container } = renderApp();
    await screen.findByText('🎬 처음 실행이네요');
    await waitFor(() => expect(banners(container)).toEqual(['앱 새 버전 업데이트 가능']));
    expect(detail(container, '앱 새 버전')).toBe('v1.0.2 → v1.1.0');
    expect(native.callsOf('check_yt_dlp_update')).toHaveLength(0);
    expect(native.callsOf('fetch_announcement')).toHaveLength(0);
  });
});

describe('announcementToShow', () => {
  const now = Date.parse('2025-06-01T12:00:00Z');
  const a = (over) => ({
    id: 'n1', title: '공지', body: '', image_url: '', link_url: '', button_text: '', show_from: '', show_until: '', accent: '', ...over,
  });
  it.each([
    ['plain', a(), [], true],
    ['nothing', null, [], false],
    ['empty id', a({ id: '' }), [], false],
    ['future show_from', a({ show_from: '2025-06-02T00:00:00Z' }), [], false],
    ['past show_from', a({ show_from: '2025-05-01' }), [], true],
    ['past show_until', a({ show_until: '2025-05-31T23:59:59Z' }), [], false],
    ['future show_until', a({ show_until: '2025-12-31' }), [], true],
    ['show_from at the present', a({ show_from: '2025-06-01T12:00:00Z' }), [], true],
    ['show_from a second ahead', a({ show_from: '2025-06-01T12:00:01Z' }), [], false],
    ['show_until at the present', a({ show_until: '2025-06-01T12:00:00Z' }), [], true],
    ['show_until a second past', a({ show_until: '2025-06-01T11:59:59Z' }), [], false],
    ['unreadable dates', a({ show_from: '다음 주', show_until: 'soon' }), [], true],
    ['dismissed id', a(), ['old', 'n1'], false],
    ['other dismissed id', a({ id: 'n2' }), ['n1'], true],
    ['unreadable stored list', a(), null, false],
  ])('%s', (_, answer, dismissed, shown) => {
    expect(announcementToShow(answer, dismissed, now)).toBe(shown ? answer : null);
  });
});

describe('announcement pop-up', () => {
  const announcement = {
    id: 'summer', title: '여름 업데이트', body: '첫 줄\n둘째 줄', image_url: '', link_url: 'https://halvern.com/news',
    button_text: '', show_from: '', show_until: '', accent: '#22c55e',
  };

  async function shown(over = {}) {
    const native = installNative().on('fetch_announcement', () => ({ ...announcement, ...over }));
    native.on('open_url', () => null);
    const view = await renderMain();
    await screen.findByText('여름 업데이트');
    return { native, ...view };
  }

  it('shows title, body with its line breaks, the accent border and the default button text', async () => {
    const { container } = await shown();
    expect(container.querySelector('.modal-body').textContent).toBe('첫 줄\n둘째 줄');
    expect(container.querySelector('.modal-card').style.borderColor).toBe('rgb(34, 197, 94)');
    expect(screen.getByRole('button', { name: '자세히 보기' })).toBeTruthy();
    fireEvent.click(container.querySelector('.modal-card'));
    expect(screen.getByText('여름 업데이트')).toBeTruthy();
  });

  it('has no button without a link', async () => {
    const { container } = await shown({ link_url: '', button_text: '보기' });
    expect(container.querySelector('.modal-actions')).toBeNull();
  });

  it.each([
    ['the dim layer', (c) => c.querySelector('.modal-overlay'), 0],
    ['the close button', () => screen.getByTitle('닫기 (다시 표시 안 함)'), 0],
    ['the link button', () => screen.getByRole('button', { name: '소식 보기' }), 1],
  ])('closing with %s dismisses it for good', async (_, target, opens) => {
    localStorage.setItem('dismissedAnnouncements', JSON.stringify(['older']));
    const { native, container } = await shown({ button_text: '소식 보기' });
    fireEvent.click(target(container));
    expect(container.querySelector('.modal-overlay')).toBeNull();
    expect(JSON.parse(localStorage.getItem('dismissedAnnouncements'))).toEqual(['older', 'summer']);
    await act(async () => {});
    expect(native.callsOf('open_url').map((c) => c.args.url)).toEqual(opens ? ['https://halvern.com/news'] : []);
  });

  it('closes with Escape as "✕" does, without opening the link', async () => {
    localStorage.setItem('dismissedAnnouncements', JSON.stringify(['older']));
    const { native, container } = await shown();
    fireEvent.keyDown(document.activeElement, { key: 'Escape' });
    expect(container.querySelector('.modal-overlay')).toBeNull();
    expect(JSON.parse(localStorage.getItem('dismissedAnnouncements'))).toEqual(['older', 'summer']);
    await act(async () => {});
    expect(native.callsOf('open_url')).toEqual([]);
  });

  it('takes the focus, goes round its own controls with Tab, and keeps the page behind inert until closed', async () => {
    const answer = deferred();
    installNative().on('fetch_announcement', () => answer.promise);
    const { container } = await renderMain();
    act(() => urlField().focus());
    answer.resolve({ ...announcement, button_text: '소식 보기' });
    await screen.findByText('여름 업데이트');
    const card = container.querySelector('.modal-card');
    const [close, link] = [screen.getByTitle('닫기 (다시 표시 안 함)'), screen.getByRole('button', { name: '소식 보기' })];
    expect(document.activeElement).toBe(card);
    const behind = container.querySelector('.behind-modal');
    expect([behind.hasAttribute('inert'), behind.contains(urlField()), behind.contains(card)]).toEqual([true, true, false]);

    // The browser moves the focus within the card; at either end the pop-up sends it round.
    const tab = (from, shiftKey = false) => {
      act(() => from.focus());
      fireEvent.keyDown(from, { key: 'Tab', shiftKey });
      return document.activeElement;
    };
    expect([tab(link), tab(close, true), tab(card, true)]).toEqual([close, link, link]);

    fireEvent.keyDown(document.activeElement, { key: 'Escape' });
    expect(container.querySelector('.modal-overlay')).toBeNull();
    expect(behind.hasAttribute('inert')).toBe(false);
    expect(document.activeElement).toBe(urlField());
  });

  it.each([
    ['not JSON', '["summer"'],
    ['an object', '{"summer":true}'],
    ['a text', '"summer"'],
    ['a number', '5'],
  ])('shows nothing while the stored list of dismissed announcements is %s, and leaves it as it is', async (_, stored) => {
    localStorage.setItem('dismissedAnnouncements', stored);
    const native = installNative().on('fetch_announcement', () => announcement);
    const { container } = await renderMain();
    await waitFor(() => expect(native.callsOf('fetch_announcement')).toHaveLength(1));
    await act(async () => {});
    expect(container.querySelector('.modal-overlay')).toBeNull();
    expect(localStorage.getItem('dismissedAnnouncements')).toBe(stored);
  });

  // A storage that throws on reading holds no list at all, which is not a damaged one: nothing was
  // dismissed, so the announcement shows, and closing it still stores the id where storage takes it.
  it('shows the announcement while storage throws on reading, and dismisses it for good', async () => {
    localStorage.setItem('dismissedAnnouncements', JSON.stringify(['older']));
    const reads = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('storage refused', 'SecurityError');
    });
    try {
      const { container } = await shown();
      fireEvent.click(screen.getByTitle('닫기 (다시 표시 안 함)'));
      expect(container.querySelector('.modal-overlay')).toBeNull();
    } finally {
      reads.mockRestore();
    }
    expect(JSON.parse(localStorage.getItem('dismissedAnnouncements'))).toContain('summer');
  });

  it('shows a failed link in the error line and still dismisses', async () => {
    const { native, container } = await shown();
    native.on('open_url', () => { throw 'xdg-open 실행 실패'; });
    fireEvent.click(screen.getByRole('button', { name: '자세히 보기' }));
    await waitFor(() => expect(container.querySelector('.error').textContent).toBe('⚠ xdg-open 실행 실패'));
    expect(localStorage.getItem('dismissedAnnouncements')).toBe('["summer"]');
  });
});

describe('brand link', () => {
  it('opens the maker site through open_url and ignores a failure', async () => {
    const native = installNative().on('open_url', () => { throw 'failed'; });
    const { container } = await renderMain();
    const link = container.querySelector('.brand-orvelworks-link');
    expect(link.getAttribute('href')).toBe('https://halvern.com/');
    expect(link.title).toBe('Halvern Studio');
    expect(link.querySelector('.brand-orvelworks').textContent).toBe('Orvelworks');
    fireEvent.click(link);
    await waitFor(() => expect(native.callsOf('open_url')).toHaveLength(1));
    expect(native.callsOf('open_url')[0].args).toEqual({ url: 'https://halvern.com/' });
    await act(async () => {});
    expect(container.querySelector('.error')).toBeNull();
  });
});
