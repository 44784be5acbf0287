import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent } from '@testing-library/react';
import { installNative, deferred } from './native.js';
import { mainButton, renderApp, renderMain, sampleInfo, screen, urlField, waitFor } from './render.jsx';

describe('screen choice', () => {
  it('shows the loading screen until the readiness check answers', async () => {
    const native = installNative();
    const answer = deferred();
    native.on('check_binaries_ready', () => answer.promise);
    const { container } = renderApp();
    expect(screen.getByText('확인 중...')).toBeTruthy();
    expect(container.querySelector('.setup-loading .logo-mark').textContent).toBe('▼');
    answer.resolve(true);
    await screen.findByPlaceholderText('링크를 복사하거나 끌어다 놓으세요');
    expect(native.callsOf('check_binaries_ready')).toHaveLength(1);
  });

  it.each([
    ['tools missing', () => false],
    ['check rejected', () => { throw '확인 실패'; }],
  ])('shows the setup screen when %s, without an error', async (_, handler) => {
    installNative().on('check_binaries_ready', handler);
    const { container } = renderApp();
    await screen.findByText('🎬 처음 실행이네요');
    expect(container.querySelector('.error')).toBeNull();
    expect(screen.getByText('~/.local/share/com.halvern.reelfetch/binaries').tagName).toBe('CODE');
    expect(container.querySelector('.brand-orvelworks-link')).toBeNull();
    expect(screen.getByRole('button', { name: '⬇ 다운로드 시작' })).toBeTruthy();
  });

  it('shows the header with the fixed version and the brand link on the main screen', async () => {
    const { container } = (installNative(), await renderMain());
    const badge = container.querySelector('.edition-badge.edition-basic');
    expect(badge.textContent).toBe('BASIC v1.0.2');
    expect(badge.title).toBe('Basic 에디션 v1.0.2');
    expect(container.querySelector('h1').textContent).toBe('Orvel 유튜브 다운로더');
    expect(container.querySelector('.header .brand-orvelworks-link')).not.toBeNull();
  });
});

describe('setup', () => {
  function setupScreen() {
    const native = installNative().on('check_binaries_ready', () => false);
    const install = { current: deferred() };
    native.on('setup_binaries', () => install.current.promise);
    return { native, install };
  }

  it('seeds the bar at 0 % before the first event, restarts it on a new step, and switches on success', async () => {
    const { native, install } = setupScreen();
    const { container } = renderApp();
    fireEvent.click(await screen.findByRole('button', { name: '⬇ 다운로드 시작' }));
    expect(container.querySelector('.pct').textContent).toBe('0.0%');
    expect(container.querySelector('.progress-info .status').textContent).toBe('준비 중...');
    expect(screen.queryByRole('button', { name: /다운로드 시작|다시 시도/ })).toBeNull();
    await waitFor(() => expect(native.callsOf('plugin:event|listen').some((c) => c.args.event === 'setup-progress')).toBe(true));

    act(() => native.emit('setup-progress', { step: 'yt-dlp', percent: 80, downloaded_mb: 14, total_mb: 18, message: 'yt-dlp 받는 중' }));
    const ytFill = container.querySelector('.progress-fill');
    expect(ytFill.style.width).toBe('80%');
    expect(container.querySelector('.pct').textContent).toBe('80.0%');
    act(() => native.emit('setup-progress', { step: 'yt-dlp', percent: 90.25, downloaded_mb: 16, total_mb: 18, message: 'yt-dlp 받는 중' }));
    expect(container.querySelector('.progress-fill')).toBe(ytFill);
    act(() => native.emit('setup-progress', { step: 'ffmpeg', percent: 5, downloaded_mb: 10, total_mb: 200, message: 'ffmpeg 받는 중' }));
    const ffFill = container.querySelector('.progress-fill');
    expect(ffFill).not.toBe(ytFill);
    expect(ffFill.style.width).toBe('5%');

    install.current.resolve('ok');
    await screen.findByPlaceholderText('링크를 복사하거나 끌어다 놓으세요');
  });

  it('shows the failure with a retry, which clears it and starts again from the seeded bar', async () => {
    const { native, install } = setupScreen();
    const { container } = renderApp();
    fireEvent.click(await screen.findByRole('button', { name: '⬇ 다운로드 시작' }));
    install.current.reject('ffmpeg 체크섬 불일치');
    const retry = await screen.findByRole('button', { name: '↻ 다시 시도' });
    expect(container.querySelector('.setup-card .error').textContent).toBe('⚠ ffmpeg 체크섬 불일치');
    expect(container.querySelector('.setup-progress')).toBeNull();

    install.current = deferred();
    fireEvent.click(retry);
    expect(container.querySelector('.setup-card .error')).toBeNull();
    expect(container.querySelector('.progress-info .status').textContent).toBe('준비 중...');
    expect(native.callsOf('setup_binaries')).toHaveLength(2);
  });
});

describe('clipboard, save folder and notification permission', () => {
  it('puts a clipboard link into the field at start, even on the setup screen, and looks it up once ready', async () => {
    const native = installNative().on('check_binaries_ready', () => false).on('setup_binaries', () => 'ok');
    native.on('plugin:clipboard-manager|read_text', () => '복사한 글 https://youtu.be/abc 끝');
    native.on('get_video_info', () => ({ title: '클립', duration: 10 }));
    renderApp();
    fireEvent.click(await screen.findByRole('button', { name: '⬇ 다운로드 시작' }));
    await waitFor(() => expect(urlField().value).toBe('https://youtu.be/abc'));
    await screen.findByText('클립');
    expect(native.callsOf('get_video_info')[0].args).toEqual({ url: 'https://youtu.be/abc' });
  });

  it('replaces the field on focus with a new link, and leaves it for no link or the same link', async () => {
    const native = installNative();
    let clipboard = '';
    native.on('plugin:clipboard-manager|read_text', () => clipboard);
    native.on('get_video_info', () => { throw '영상 없음'; });
    const { container } = await renderMain();
    fireEvent.change(urlField(), { target: { value: '  https://vimeo.com/1  ' } });
    await screen.findByText('⚠ 영상 없음');

    clipboard = 'no link here';
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(urlField().value).toBe('  https://vimeo.com/1  ');

    clipboard = 'https://vimeo.com/1';
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(urlField().value).toBe('  https://vimeo.com/1  ');

    clipboard = 'https://www.twitch.tv/videos/2';
    await act(async () => window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(urlField().value).toBe('https://www.twitch.tv/videos/2'));
    expect(container.querySelector('.error')).toBeNull();
  });

  it('keeps what the user typed or dropped through later focuses while the clipboard holds a link already seen', async () => {
    const native = installNative();
    let clipboard = 'https://youtu.be/seen';
    native.on('plugin:clipboard-manager|read_text', () => clipboard);
    native.on('get_video_info', ({ url }) => ({ ...sampleInfo, title: url }));
    const { container } = await renderMain();
    await waitFor(() => expect(urlField().value).toBe('https://youtu.be/seen'));
    const focus = () => act(async () => window.dispatchEvent(new Event('focus')));

    // Typed, then a dialog closed and another program left: each gives the window the focus back.
    fireEvent.change(urlField(), { target: { value: 'https://youtu.be/typed' } });
    await screen.findByRole('heading', { name: 'https://youtu.be/typed' });
    await focus();
    await focus();
    expect(urlField().value).toBe('https://youtu.be/typed');
    expect(screen.getByRole('heading', { name: 'https://youtu.be/typed' })).toBeTruthy();

    fireEvent.drop(container.querySelector('.app'), {
      dataTransfer: { getData: (type) => (type === 'text/plain' ? 'https://vimeo.com/dropped' : '') },
    });
    await focus();
    expect(urlField().value).toBe('https://vimeo.com/dropped');

    // Copied anew: it replaces the field, and is itself seen from then on.
    clipboard = '다시 복사 https://youtu.be/fresh';
    await focus();
    await waitFor(() => expect(urlField().value).toBe('https://youtu.be/fresh'));
    fireEvent.change(urlField(), { target: { value: 'https://youtu.be/typed-again' } });
    await focus();
    expect(urlField().value).toBe('https://youtu.be/typed-again');
  });

  it('puts the clipboard link back into the field emptied by adding a job, and looks it up again', async () => {
    const native = installNative();
    native.on('plugin:clipboard-manager|read_text', () => 'https://youtu.be/abc');
    native.on('get_video_info', () => sampleInfo).on('download_video', () => deferred().promise);
    await renderMain();
    await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).not.toBe(''));
    await screen.findByRole('heading', { name: sampleInfo.title });
    fireEvent.click(mainButton());
    expect(urlField().value).toBe('');

    await act(async () => window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(urlField().value).toBe('https://youtu.be/abc'));
    await screen.findByRole('heading', { name: sampleInfo.title });
    expect(native.callsOf('get_video_info')).toHaveLength(2);
  });

  it('fills in and stores the Downloads folder when none is stored', async () => {
    installNative();
    await renderMain();
    await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/home/user/Downloads'));
    expect(localStorage.getItem('outputDir')).toBe('/home/user/Downloads');
  });

  it('keeps a stored folder and does not ask for Downloads', async () => {
    localStorage.setItem('outputDir', '/data/videos');
    const native = installNative();
    await renderMain();
    expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/data/videos');
    expect(native.callsOf('plugin:path|resolve_directory')).toHaveLength(0);
  });

  it.each([
    [true, 0],
    [false, 1],
  ])('asks for notification permission only when not granted (granted %s)', async (granted, requests) => {
    const native = installNative().on('plugin:notification|is_permission_granted', () => granted);
    await renderMain();
    await waitFor(() => expect(native.callsOf('plugin:notification|is_permission_granted')).toHaveLength(1));
    await act(async () => {});
    expect(native.callsOf('plugin:notification|request_permission')).toHaveLength(requests);
  });
});

describe('stored settings', () => {
  it('overlays stored "adv" and "shorts" on the defaults and writes them back at start', async () => {
    localStorage.setItem('adv', JSON.stringify({ sponsorblock: true, extra: 'kept' }));
    localStorage.setItem('shorts', '{not json');
    localStorage.setItem('advOpen', 'true');
    installNative();
    await renderMain();
    const adv = JSON.parse(localStorage.getItem('adv'));
    expect(adv).toMatchObject({ sponsorblock: true, extra: 'kept', subtitleLangs: 'ko,en', gifFps: 15, gifWidth: 480 });
    expect(JSON.parse(localStorage.getItem('shorts'))).toEqual({ count: 3, duration: 30, cropMode: 'center' });
    expect(localStorage.getItem('advOpen')).toBe('0');
    expect(localStorage.getItem('libOpen')).toBe('0');
    expect(screen.getByText('1개 활성')).toBeTruthy();
  });

  it('opens the advanced card from "advOpen" = "1" and stores its toggle', async () => {
    localStorage.setItem('advOpen', '1');
    installNative();
    await renderMain();
    expect(screen.getByText('자막 다운로드')).toBeTruthy();
    fireEvent.click(screen.getByText('⚙ 고급 설정'));
    expect(screen.queryByText('자막 다운로드')).toBeNull();
    expect(localStorage.getItem('advOpen')).toBe('0');
  });
});

describe('storage that cannot be used', () => {
  // Each case makes one of the storage's operations throw, as a web view whose storage is refused or full does.
  const refuse = (...operations) => operations.map((op) => vi.spyOn(Storage.prototype, op).mockImplementation(() => {
    throw new DOMException('storage refused', 'SecurityError');
  }));

  it('counts storage that cannot be read as a first start, and the page works', async () => {
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('outputDir', '/stored/folder');
    const spies = refuse('getItem');
    try {
      installNative();
      const { container } = await renderMain();
      await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/home/user/Downloads'));
      expect(screen.queryByText('자막 다운로드')).toBeNull();
      expect(container.querySelector('.library-card')).toBeNull();
      fireEvent.click(screen.getByText('⚙ 고급 설정'));
      fireEvent.click(screen.getByText('SponsorBlock'));
      expect(screen.getByText('1개 활성')).toBeTruthy();
    } finally {
      spies.forEach((s) => s.mockRestore());
    }
    // What could be written still was.
    expect(JSON.parse(localStorage.getItem('adv')).sponsorblock).toBe(true);
  });

  it('skips writes that storage refuses, and the page works', async () => {
    localStorage.setItem('outputDir', '/stored/folder');
    localStorage.setItem('library', JSON.stringify([{ id: 'e', title: '기록', thumbnail: '', formatLabel: 'f', outputDir: '/o', completedAt: 1 }]));
    localStorage.setItem('libOpen', '1');
    const spies = refuse('setItem', 'removeItem');
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    try {
      installNative().on('plugin:dialog|open', () => '/picked');
      const { container } = await renderMain();
      expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/stored/folder');
      fireEvent.click(screen.getByText('⚙ 고급 설정'));
      fireEvent.click(screen.getByText('SponsorBlock'));
      expect(screen.getByText('1개 활성')).toBeTruthy();
      fireEvent.click(screen.getByText('📁 저장위치'));
      await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/picked'));
      fireEvent.click(screen.getByText('라이브러리 전체 비우기'));
      expect(container.querySelector('.library-card')).toBeNull();
    } finally {
      spies.forEach((s) => s.mockRestore());
      confirm.mockRestore();
    }
    expect([localStorage.getItem('outputDir'), localStorage.getItem('adv'), localStorage.getItem('libOpen')])
      .toEqual(['/stored/folder', null, '1']);
  });
});
