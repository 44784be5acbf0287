import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent } from '@testing-library/react';
import { deferred, installNative } from './native.js';
import { mainButton, renderMain, sampleInfo, screen, urlField, waitFor } from './render.jsx';

const settle = () => act(async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
});
const type = (text) => act(() => fireEvent.change(urlField(), { target: { value: text } }));
const hint = () => screen.queryByText('정보 불러오는 중...');

describe('information lookup', () => {
  it('waits 500 ms after the last edit, restarting on each edit, and sends the trimmed, normalised link', async () => {
    const native = installNative().on('get_video_info', () => sampleInfo);
    await renderMain();
    await type(' https://www.sooplive.com/v/1');
    expect(hint()).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(400));
    await type(' https://www.sooplive.com/v/12 ');
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(native.callsOf('get_video_info')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(native.callsOf('get_video_info').map((c) => c.args.url)).toEqual(['https://www.sooplive.co.kr/v/12']);
    expect(screen.getByText('테스트 영상')).toBeTruthy();
    expect(hint()).toBeNull();
    expect(urlField().value).toBe(' https://www.sooplive.com/v/12 ');
  });

  it.each(['', 'youtube.com/watch?v=1', 'ftp://youtube.com/x', 'https://'])(
    'sends nothing and removes the card for %j', async (text) => {
      const native = installNative().on('get_video_info', () => sampleInfo);
      await renderMain();
        await type('HTTPS://YOUTU.BE/a');
      await act(() => vi.advanceTimersByTimeAsync(500));
      await settle();
      expect(screen.getByText('테스트 영상')).toBeTruthy();
      await type(text);
      await act(() => vi.advanceTimersByTimeAsync(1000));
      await settle();
      expect(native.callsOf('get_video_info')).toHaveLength(1);
      expect(screen.queryByText('테스트 영상')).toBeNull();
      expect(hint()).toBeNull();
    },
  );

  it('drops the answer and the rejection of a lookup whose text has since changed', async () => {
    const native = installNative();
    const answers = {};
    native.on('get_video_info', ({ url }) => (answers[url] = deferred()).promise);
    const { container } = await renderMain();
    await type('https://youtu.be/old');
    await act(() => vi.advanceTimersByTimeAsync(500));
    await type('https://youtu.be/new');
    await act(() => vi.advanceTimersByTimeAsync(500));
    await settle();
    answers['https://youtu.be/old'].reject('오래된 실패');
    answers['https://youtu.be/old'] = null;
    await settle();
    expect(container.querySelector('.error')).toBeNull();
    expect(hint()).not.toBeNull();
    answers['https://youtu.be/new'].resolve({ ...sampleInfo, title: '새 영상' });
    await settle();
    expect(screen.getByText('새 영상')).toBeTruthy();

    await type('https://youtu.be/third');
    await act(() => vi.advanceTimersByTimeAsync(500));
    await type('plain text');
    await settle();
    answers['https://youtu.be/third'].resolve({ ...sampleInfo, title: '세번째' });
    await settle();
    expect(screen.queryByText('세번째')).toBeNull();
    expect(hint()).toBeNull();
  });

  it('shows a rejection unchanged and removes the card', async () => {
    const native = installNative();
    let fail = false;
    native.on('get_video_info', () => {
      if (fail) throw 'ERROR: [youtube] x: Video unavailable';
      return sampleInfo;
    });
    const { container } = await renderMain();
    await type('https://youtu.be/x');
    await screen.findByText('테스트 영상');
    fail = true;
    await type('https://youtu.be/y');
    await waitFor(() => expect(container.querySelector('.error')?.textContent).toBe('⚠ ERROR: [youtube] x: Video unavailable'));
    expect(screen.queryByText('테스트 영상')).toBeNull();
    expect(mainButton().disabled).toBe(true);
  });
});

describe('drag and drop', () => {
  const drop = (root, data) => fireEvent.drop(root, { dataTransfer: { getData: (type) => data[type] ?? '' } });

  it('shows the overlay while dragging, keeps it when the drag leaves a field and clears it when it leaves the page', async () => {
    installNative();
    const { container } = await renderMain();
    const root = container.querySelector('.app');
    fireEvent.dragOver(root);
    expect(root.classList.contains('drag-over')).toBe(true);
    expect(screen.getByText('동영상 링크를 여기에 놓으세요')).toBeTruthy();
    fireEvent.dragLeave(urlField());
    expect(root.classList.contains('drag-over')).toBe(true);
    fireEvent.dragLeave(root);
    expect(root.classList.contains('drag-over')).toBe(false);
  });

  it.each([
    [{ 'text/uri-list': 'https://www.instagram.com/reel/1' }, 'https://www.instagram.com/reel/1', null],
    [{ 'text/plain': '보세요 "https://x.com/a/status/9" 링크' }, 'https://x.com/a/status/9', null],
    [{ 'text/plain': 'https://example.com/video' }, '', '⚠ 지원하는 동영상 링크가 아닙니다'],
    [{}, '', null],
  ])('drop %j', async (data, field, error) => {
    installNative();
    const { container } = await renderMain();
    const root = container.querySelector('.app');
    fireEvent.dragOver(root);
    drop(root, data);
    expect(root.classList.contains('drag-over')).toBe(false);
    expect(urlField().value).toBe(field);
    expect(container.querySelector('.error')?.textContent ?? null).toBe(error);
  });
});

async function readyForm(native, info = sampleInfo, url = 'https://youtu.be/abc') {
  native.on('get_video_info', () => info);
  const view = await renderMain();
  await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).not.toBe(''));
  await type(url);
  await screen.findByText(info.title);
  return view;
}

const sentOpts = async (native, cmd = 'download_video') => {
  await waitFor(() => expect(native.callsOf(cmd)).toHaveLength(1));
  return native.callsOf(cmd)[0].args.opts;
};

describe('enqueueJob', () => {
  it('keeps the button disabled until link, folder and information are there', async () => {
    const native = installNative().on('plugin:path|resolve_directory', () => '');
    native.on('get_video_info', () => sampleInfo);
    await renderMain();
    expect(mainButton().disabled).toBe(true);
    await type('https://youtu.be/abc');
    await screen.findByText('테스트 영상');
    expect(mainButton().disabled).toBe(true);
    native.on('plugin:dialog|open', () => '/picked');
    fireEvent.click(screen.getByText('📁 저장위치'));
    await waitFor(() => expect(mainButton().disabled).toBe(false));
    expect(localStorage.getItem('outputDir')).toBe('/picked');
  });

  it('keeps the folder when the picker is cancelled or fails', async () => {
    const native = installNative();
    await renderMain();
    await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/home/user/Downloads'));
    native.on('plugin:dialog|open', () => null);
    fireEvent.click(screen.getByText('📁 저장위치'));
    native.on('plugin:dialog|open', () => { throw 'dialog failed'; });
    fireEvent.click(screen.getByText('📁 저장위치'));
    await settle();
    expect(native.callsOf('plugin:dialog|open').map((c) => c.args.defaultPath)).toEqual(['/home/user/Downloads', '/home/user/Downloads']);
    expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).toBe('/home/user/Downloads');
  });

  it('sends the mp4 record with every field, and clears the form', async () => {
    const native = installNative();
    native.on('download_video', () => deferred().promise);
    const { container } = await readyForm(native, { ...sampleInfo, duration: 321 }, ' https://www.sooplive.com/x ');
    fireEvent.click(mainButton());
    const opts = await sentOpts(native);
    expect(opts).toEqual({
      url: 'https://www.sooplive.co.kr/x', format_id: 'mp4-1080', output_dir: '/home/user/Downloads',
      subtitles_enabled: false, subtitle_langs: 'ko,en', subtitle_auto: false, subtitle_embed: false, sponsorblock: false,
      rate_limit: '', cookies_browser: '', split_chapters: false, download_section: '', live_from_start: false,
      gif_fps: 15, gif_width: 480, duration_seconds: 321,
    });
    expect(Object.keys(opts)).toHaveLength(16);
    expect(urlField().value).toBe('');
    expect(container.querySelector('.preview')).toBeNull();
    expect(container.querySelector('.qbadges').textContent).toContain('🎬 MP4 1080p');
  });

  // No two settings agree in every row (each switch has its own pattern of on and off), so a
  // field read from another setting than its own differs in at least one row.
  it.each([
    [[true, false, true, false, true, false, true]],
    [[false, true, true, false, false, true, true]],
    [[false, false, false, true, true, true, true]],
  ])('sends each field of the record from its own setting: switches %j', async (switches) => {
    const [subtitles, auto, embed, sponsorblock, split, section, live] = switches;
    localStorage.setItem('adv', JSON.stringify({
      subtitlesEnabled: subtitles, subtitleLangs: 'ja', subtitleAuto: auto, subtitleEmbed: embed, sponsorblock,
      rateLimit: '2.5', cookiesBrowser: 'firefox', splitChapters: split, sectionEnabled: section,
      downloadSection: '00:00:10-00:00:20', liveFromStart: live, gifFps: 12, gifWidth: 640,
    }));
    const native = installNative();
    native.on('download_video', () => deferred().promise);
    await readyForm(native, { ...sampleInfo, duration: 321 });
    fireEvent.click(mainButton());
    expect(await sentOpts(native)).toEqual({
      url: 'https://youtu.be/abc', format_id: 'mp4-1080', output_dir: '/home/user/Downloads',
      subtitles_enabled: subtitles, subtitle_langs: 'ja', subtitle_auto: auto, subtitle_embed: embed, sponsorblock,
      rate_limit: '2.5', cookies_browser: 'firefox', split_chapters: split,
      download_section: section ? '00:00:10-00:00:20' : '', live_from_start: live, gif_fps: 12, gif_width: 640,
      duration_seconds: 321,
    });
  });

  it('forces embed and split off for premiere, whatever is stored', async () => {
    localStorage.setItem('adv', JSON.stringify({ subtitlesEnabled: true, subtitleEmbed: true, splitChapters: true, sectionEnabled: true, downloadSection: '00:00:05-00:00:10' }));
    const native = installNative();
    native.on('download_video', () => deferred().promise);
    await readyForm(native);
    fireEvent.click(screen.getByText('✂️ Premiere 편집용'));
    fireEvent.click(screen.getByText('4K'));
    expect(screen.getByText('3개 활성')).toBeTruthy();
    fireEvent.click(mainButton());
    const opts = await sentOpts(native);
    expect(opts).toMatchObject({
      format_id: 'premiere-2160', subtitles_enabled: true, subtitle_embed: false, split_chapters: false,
      download_section: '00:00:05-00:00:10',
    });
    expect(screen.getByText('✂️ Premiere ProRes 4K')).toBeTruthy();
  });

  it('sends the gif record with the typed fields and no quality card', async () => {
    const native = installNative();
    native.on('download_video', () => deferred().promise);
    await readyForm(native);
    fireEvent.click(screen.getByText('🎞 GIF 움짤'));
    expect(screen.queryByText('화질')).toBeNull();
    const [fps, width] = screen.getAllByRole('spinbutton');
    fireEvent.change(fps, { target: { value: '24' } });
    fireEvent.change(width, { target: { value: '' } });
    fireEvent.blur(width);
    expect(width.value).toBe('480');
    fireEvent.change(width, { target: { value: '640' } });
    expect(JSON.parse(localStorage.getItem('adv'))).toMatchObject({ gifFps: 24, gifWidth: 640 });
    fireEvent.click(mainButton());
    expect(await sentOpts(native)).toMatchObject({ format_id: 'gif', gif_fps: 24, gif_width: 640 });
    expect(screen.getByText('🎞 GIF')).toBeTruthy();
  });

  it('sends the shorts record with the chosen settings and the cookie browser', async () => {
    localStorage.setItem('adv', JSON.stringify({ cookiesBrowser: 'firefox' }));
    const native = installNative();
    native.on('generate_shorts', () => deferred().promise);
    await readyForm(native, { ...sampleInfo, duration: 600 });
    fireEvent.click(screen.getByText('✨ 쇼츠 자동'));
    expect(screen.getByText(/예상 처리 시간: 약 3분/)).toBeTruthy();
    fireEvent.click(screen.getByText('10개'));
    fireEvent.click(screen.getByText('60초'));
    fireEvent.click(screen.getByText('블러 패딩'));
    expect(screen.getByText('원본 유지 + 위아래 블러 배경 (양옆 안 잘림)')).toBeTruthy();
    expect(screen.getByText(/예상 처리 시간: 약 20분/)).toBeTruthy();
    expect(JSON.parse(localStorage.getItem('shorts'))).toEqual({ count: 10, duration: 60, cropMode: 'blur' });
    fireEvent.click(mainButton());
    expect(await sentOpts(native, 'generate_shorts')).toEqual({
      url: 'https://youtu.be/abc', output_dir: '/home/user/Downloads', shorts_count: 10, clip_duration: 60, crop_mode: 'blur',
      cookies_browser: 'firefox',
    });
    expect(native.callsOf('download_video')).toHaveLength(0);
    expect(screen.getByText('✨ 쇼츠 10개 × 60초')).toBeTruthy();
  });

  it('stores the time range from the unit fields, capped at their maxima', async () => {
    localStorage.setItem('advOpen', '1');
    installNative();
    await renderMain();
    fireEvent.click(screen.getByText('구간 자르기'));
    const units = document.querySelectorAll('.time-unit');
    expect(units).toHaveLength(6);
    fireEvent.change(units[0], { target: { value: '123' } });
    fireEvent.change(units[4], { target: { value: '75' } });
    expect(JSON.parse(localStorage.getItem('adv')).downloadSection).toBe('23:00:00-00:59:00');
    fireEvent.change(units[0], { target: { value: '' } });
    fireEvent.change(units[4], { target: { value: '0' } });
    expect(JSON.parse(localStorage.getItem('adv')).downloadSection).toBe('');
    expect(document.querySelectorAll('.time-unit')[0].value).toBe('00');
  });

  it('shows the live row only for a live video, and still sends a stored flag for later videos', async () => {
    localStorage.setItem('advOpen', '1');
    const native = installNative();
    native.on('download_video', () => deferred().promise);
    await readyForm(native, { ...sampleInfo, title: '라이브', is_live: true });
    fireEvent.click(screen.getByText('라이브 처음부터 녹화'));
    await type('https://youtu.be/vod');
    native.on('get_video_info', () => sampleInfo);
    await screen.findByText('테스트 영상');
    expect(screen.queryByText('라이브 처음부터 녹화')).toBeNull();
    expect(screen.getByText('1개 활성')).toBeTruthy();
    fireEvent.click(mainButton());
    expect(await sentOpts(native)).toMatchObject({ live_from_start: true });
  });
});
