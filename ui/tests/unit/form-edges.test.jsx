// The form at its edges: what a user types, pastes, drops or has stored that the tools cannot take, and how
// the page answers it. The 500 ms lookup pause runs on fake timers: nothing here waits on the machine's speed.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, within } from '@testing-library/react';
import { deferred, installNative } from './native.js';
import { mainButton, renderMain, sampleInfo, screen, urlField, waitFor } from './render.jsx';

const settle = () => act(async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
});
const type = (text) => act(() => fireEvent.change(urlField(), { target: { value: text } }));
async function pause() {
  await act(() => vi.advanceTimersByTimeAsync(500));
  await settle();
}
const errorLine = (container) => container.querySelector('.error')?.textContent ?? null;
const storedAdv = () => JSON.parse(localStorage.getItem('adv'));

// The main screen with its save folder filled in, then on fake timers (the first screen needs real ones).
async function mainOnFakeTimers() {
  const view = await renderMain();
  await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).not.toBe(''));
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  return view;
}

// The form with the video's information shown, ready to add a job; jobs stay open.
async function lookedUp(native, info = sampleInfo) {
  native.on('get_video_info', () => info).on('download_video', () => deferred().promise);
  native.on('generate_shorts', () => deferred().promise);
  const view = await mainOnFakeTimers();
  await type('https://youtu.be/abc');
  await pause();
  expect(screen.getByRole('heading', { name: info.title })).toBeTruthy();
  return view;
}

// The form's job added and sent; it ends when the test settles `job`.
async function runningJob(native) {
  const job = deferred();
  const view = await lookedUp(native);
  native.on('download_video', () => job.promise);
  fireEvent.click(mainButton());
  await settle();
  return { ...view, job };
}

afterEach(() => vi.useRealTimers());

describe('time fields, typed into wherever the caret stands', () => {
  // The text the browser leaves after putting `typed` over the selection [start, end) of the field.
  const typedAt = (field, [start, end], typed) => field.value.slice(0, start) + typed + field.value.slice(end);
  const unitOf = { minutes: 1, seconds: 2 };
  const unit = (name) => document.querySelectorAll('.time-unit')[unitOf[name]];
  const startSeconds = () => unit('seconds');

  it.each([
    ['', 'seconds', [0, 0], '2', '02', '00:00:02-00:00:00'],
    ['', 'seconds', [1, 1], '2', '02', '00:00:02-00:00:00'],
    ['', 'seconds', [2, 2], '2', '02', '00:00:02-00:00:00'],
    ['', 'seconds', [0, 2], '2', '02', '00:00:02-00:00:00'],
    ['00:00:02-00:01:00', 'seconds', [0, 0], '5', '25', '00:00:25-00:01:00'],
    ['00:00:02-00:01:00', 'seconds', [1, 1], '5', '25', '00:00:25-00:01:00'],
    ['00:00:02-00:01:00', 'seconds', [0, 2], '5', '05', '00:00:05-00:01:00'],
    ['00:00:25-00:01:00', 'seconds', [1, 2], '', '02', '00:00:02-00:01:00'],
    ['00:07:00-00:09:00', 'minutes', [0, 0], '8', '59', '00:59:00-00:09:00'],
    ['', 'minutes', [1, 1], 'x', '00', ''],
  ])('stored %j: in the start %s field, %j replaced by %j shows %j', async (section, name, range, typed, shown, stored) => {
    const field = () => unit(name);
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true, downloadSection: section }));
    installNative();
    await renderMain();
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: typedAt(field(), range, typed) } });
    expect(field().value).toBe(shown);
    expect(storedAdv().downloadSection).toBe(stored);
  });

  it('gives 25 for "2" then "5" typed into "00" with the caret left between the zeros each time', async () => {
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true }));
    installNative();
    await renderMain();
    for (const digit of ['2', '5']) fireEvent.change(startSeconds(), { target: { value: typedAt(startSeconds(), [1, 1], digit) } });
    expect(startSeconds().value).toBe('25');
  });
});

describe('download options the tools cannot take refuse the job', () => {
  const endFirst = '⚠ 구간 자르기의 끝 시각은 시작 시각보다 뒤여야 합니다';
  const badRate = '⚠ 속도 제한은 0보다 큰 숫자(MB/s)로 입력해주세요 (예: 5)';

  it.each([
    [{ sectionEnabled: true, downloadSection: '00:00:20-00:00:00' }, 125, endFirst],
    [{ sectionEnabled: true, downloadSection: '00:00:10-00:00:30' }, 4, '⚠ 구간 자르기의 시작 시각이 영상 길이(0:04)를 넘었습니다'],
    [{ rateLimit: '0' }, 125, badRate],
    [{ rateLimit: 'abc' }, 125, badRate],
    [{ rateLimit: '-1' }, 125, badRate],
    [{ rateLimit: '500k' }, 125, badRate],
    [{ rateLimit: '0K' }, 125, badRate],
  ])('%j on a video of %i s', async (adv, duration, error) => {
    localStorage.setItem('adv', JSON.stringify(adv));
    const native = installNative();
    const { container } = await lookedUp(native, { ...sampleInfo, duration });
    fireEvent.click(mainButton());
    await settle();
    expect(errorLine(container)).toBe(error);
    expect(container.querySelector('.queue-card')).toBeNull();
    expect(native.callsOf('download_video')).toHaveLength(0);
    expect(urlField().value).toBe('https://youtu.be/abc');
  });

  it.each([
    ['mp4', { sectionEnabled: true, downloadSection: '00:00:03-00:00:30', rateLimit: ' 1.5 ' }, 4,
      { download_section: '00:00:03-00:00:30', rate_limit: ' 1.5 ' }],
    ['mp4', { sectionEnabled: true, downloadSection: '00:00:10-00:00:30', rateLimit: '' }, 0,
      { download_section: '00:00:10-00:00:30', rate_limit: '' }],
    ['mp4', { sectionEnabled: false, downloadSection: '00:00:20-00:00:00', rateLimit: 5 }, 125,
      { download_section: '', rate_limit: '5' }],
    ['mp4', { rateLimit: '500K' }, 125, { rate_limit: '500K' }],
    ['mp4', { rateLimit: '2M' }, 125, { rate_limit: '2M' }],
    ['mp4', { rateLimit: ' 1.5G ' }, 125, { rate_limit: ' 1.5G ' }],
    // A bare number is MB/s: these are about 105 and 0.52 bytes per second, which yt-dlp takes.
    ['mp4', { rateLimit: '0.0001' }, 125, { rate_limit: '0.0001' }],
    ['mp4', { rateLimit: '0.0000005' }, 125, { rate_limit: '0.0000005' }],
  ])('%s with %j on a video of %i s is sent', async (_, adv, duration, sent) => {
    localStorage.setItem('adv', JSON.stringify(adv));
    const native = installNative();
    const { container } = await lookedUp(native, { ...sampleInfo, duration });
    fireEvent.click(mainButton());
    await settle();
    expect(errorLine(container)).toBeNull();
    expect(native.callsOf('download_video').map((c) => c.args.opts)).toEqual([expect.objectContaining(sent)]);
  });

  it('sends a shorts job whatever the cut and the rate, which it does not use', async () => {
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true, downloadSection: '00:00:20-00:00:00', rateLimit: '0' }));
    const native = installNative();
    await lookedUp(native);
    fireEvent.click(screen.getByText('✨ 쇼츠 자동'));
    fireEvent.click(mainButton());
    await settle();
    expect(native.callsOf('generate_shorts')).toHaveLength(1);
  });
});

describe('GIF fields, cleared and typed into', () => {
  const gifFields = async () => {
    fireEvent.click(screen.getByText('🎞 GIF 움짤'));
    return screen.getAllByRole('spinbutton');
  };

  it('holds nothing while cleared, takes what is typed after, and sends it', async () => {
    const native = installNative();
    await lookedUp(native);
    const [fps, width] = await gifFields();
    for (const [field, typed] of [[fps, '10'], [width, '320']]) {
      act(() => field.focus());
      fireEvent.change(field, { target: { value: '' } });
      expect(field.value).toBe('');
      fireEvent.change(field, { target: { value: typed } });
      expect(field.value).toBe(typed);
      act(() => field.blur());
      expect(field.value).toBe(typed);
    }
    expect(storedAdv()).toMatchObject({ gifFps: 10, gifWidth: 320 });
    fireEvent.click(mainButton());
    await settle();
    expect(native.callsOf('download_video')[0].args.opts).toMatchObject({ format_id: 'gif', gif_fps: 10, gif_width: 320 });
  });

  it.each([
    ['', '', 15, 480],
    ['24', '640', 24, 640],
    ['3', '100', 5, 120],
    ['31', '1300', 30, 1280],
    ['1510', '480320', 30, 1280],
    ['12.5', '480.4', 13, 480],
    ['-3', '-100', 15, 480],
    ['0', '0', 15, 480],
    ['5000000000', '1e400', 30, 480],
  ])('typed %j and %j: stored as %i and %i at once, and shown so once left', async (fps, width, storedFps, storedWidth) => {
    installNative();
    await renderMain();
    const fields = await gifFields();
    [fps, width].forEach((typed, i) => {
      act(() => fields[i].focus());
      fireEvent.change(fields[i], { target: { value: typed } });
    });
    expect(storedAdv()).toMatchObject({ gifFps: storedFps, gifWidth: storedWidth });
    act(() => fields[1].blur());
    expect(fields.map((f) => f.value)).toEqual([String(storedFps), String(storedWidth)]);
  });

  it('mends values stored by an earlier run, so a later MP4 job is sent with whole numbers within bounds', async () => {
    localStorage.setItem('adv', JSON.stringify({ gifFps: 12.5, gifWidth: 480320, sponsorblock: true }));
    const native = installNative();
    await lookedUp(native);
    expect(storedAdv()).toMatchObject({ gifFps: 13, gifWidth: 1280, sponsorblock: true });
    fireEvent.click(mainButton());
    await settle();
    expect(native.callsOf('download_video')[0].args.opts).toMatchObject({ format_id: 'mp4-1080', gif_fps: 13, gif_width: 1280 });
  });
});

describe('error texts', () => {
  const advice = '; please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate '
    + 'issue template. Confirm you are on the latest version using  yt-dlp -U';
  const notFound = 'ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found';

  it.each([
    ['', '⚠ 영상 정보를 불러오지 못했습니다'],
    [`${notFound}${advice}`, `⚠ ${notFound}`],
    ['ERROR: [youtube] x: Video unavailable', '⚠ ERROR: [youtube] x: Video unavailable'],
  ])('a lookup rejected with %j shows %j, removes the card and keeps the button disabled', async (rejection, shown) => {
    const native = installNative();
    const { container } = await lookedUp(native);
    native.on('get_video_info', () => { throw rejection; });
    await type('https://youtu.be/other');
    await pause();
    expect(errorLine(container)).toBe(shown);
    expect(container.querySelector('.preview')).toBeNull();
    expect(mainButton().disabled).toBe(true);
  });

  it('shows a job failure in its row without the advice sentence', async () => {
    const { container, job } = await runningJob(installNative());
    job.reject(`${notFound}${advice}\n`);
    await settle();
    const row = container.querySelector('.queue-item.q-failed');
    expect(within(row).getByText('⚠ 실패')).toBeTruthy();
    expect(row.querySelector('.qerror').textContent).toBe(`${notFound}\n`);
  });
});

describe('several links typed or pasted into the URL field', () => {
  it.each([
    ['https://youtu.be/a https://youtu.be/b', 'https://youtu.be/a', 'https://youtu.be/a'],
    // Pasted lines reach a one-line field joined by spaces.
    ['https://example.com/x https://vimeo.com/2', 'https://vimeo.com/2', 'https://vimeo.com/2'],
    ['https://youtu.be/a\thttps://youtu.be/b', 'https://youtu.be/a', 'https://youtu.be/a'],
    ['https://example.com/x https://example.com/y', 'https://example.com/x', 'https://example.com/x'],
    ['  https://youtu.be/a  ', '  https://youtu.be/a  ', 'https://youtu.be/a'],
  ])('%j keeps %j and looks up %j', async (text, kept, looked) => {
    const native = installNative().on('get_video_info', () => sampleInfo);
    await mainOnFakeTimers();
    await type(text);
    expect(urlField().value).toBe(kept);
    await pause();
    expect(native.callsOf('get_video_info').map((c) => c.args.url)).toEqual([looked]);
  });
});

describe('drop overlay, cleared when the drag leaves the window or ends', () => {
  // Steps name the element an event fires on; `shown` is whether the overlay is up after each step.
  const at = {
    root: (c) => c.querySelector('.app'),
    field: () => urlField(),
    card: (c) => c.querySelector('.adv-card'),
    button: () => mainButton(),
  };
  const fire = { enter: fireEvent.dragEnter, over: fireEvent.dragOver, leave: fireEvent.dragLeave, end: fireEvent.dragEnd };

  it.each([
    ['moving over children, then out of the window', [
      ['enter', 'root', false], ['over', 'root', true], ['enter', 'field', true], ['leave', 'root', true],
      ['over', 'field', true], ['enter', 'card', true], ['leave', 'field', true], ['leave', 'card', false],
    ]],
    ['cancelled over a card', [
      ['enter', 'root', false], ['over', 'root', true], ['enter', 'card', true], ['leave', 'root', true], ['over', 'card', true],
      ['leave', 'card', false],
    ]],
    ['a drag from the page itself ending anywhere', [['enter', 'button', false], ['over', 'button', true], ['end', 'button', false]]],
  ])('%s', async (_, steps) => {
    installNative();
    const { container } = await renderMain();
    for (const [event, where, shown] of steps) {
      fire[event](at[where](container));
      expect([event, where, container.querySelector('.drop-overlay') !== null]).toEqual([event, where, shown]);
      expect(at.root(container).classList.contains('drag-over')).toBe(shown);
    }
  });

  it('forgets an element that left the page while the drag was over it', async () => {
    installNative();
    const { container } = await renderMain();
    const passing = document.createElement('div');
    at.root(container).append(passing);
    fireEvent.dragEnter(at.root(container));
    fireEvent.dragEnter(passing);
    fireEvent.dragLeave(at.root(container));
    fireEvent.dragOver(passing);
    passing.remove();
    // The browser goes on with the element now under the pointer; the removed one never sends its leave.
    fireEvent.dragEnter(at.root(container));
    fireEvent.dragOver(at.root(container));
    expect(container.querySelector('.drop-overlay')).not.toBeNull();
    fireEvent.dragLeave(at.root(container));
    expect(container.querySelector('.drop-overlay')).toBeNull();
  });
});

describe('damaged storage', () => {
  const good = { id: 'g', title: '남은 기록', thumbnail: '', formatLabel: '🎵 MP3', outputDir: '/o', completedAt: Date.now() - 120_000 };
  const titles = (container) => [...container.querySelectorAll('.library-card .qtitle')].map((e) => e.textContent);

  it.each([
    ['library', [null, 5, 'x', [], { id: 1, title: 't', formatLabel: 'f' }, { ...good, id: 'o', title: { t: 1 } }, good]],
    ['library', { id: 'x' }],
    ['adv', {
      subtitlesEnabled: true, subtitleLangs: { x: 1 }, subtitleAuto: 'yes', sectionEnabled: true, downloadSection: 5,
      rateLimit: null, cookiesBrowser: 7, splitChapters: [], gifFps: 'x', gifWidth: [],
    }],
    ['adv', [1, 2]],
    ['shorts', { count: { a: 1 }, duration: 'x', cropMode: null }],
    ['shorts', null],
    ['dismissedAnnouncements', { a: 1 }],
  ])('a stored %s of %j leaves every card working', async (key, value) => {
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('libOpen', '1');
    if (key !== 'library') localStorage.setItem('library', JSON.stringify([good]));
    localStorage.setItem(key, JSON.stringify(value));
    installNative();
    const { container } = await renderMain();
    for (const kind of ['🎞 GIF 움짤', '✨ 쇼츠 자동', '✂️ Premiere 편집용']) fireEvent.click(screen.getByText(kind));
    expect(screen.getByText('⚙ 고급 설정')).toBeTruthy();
    expect(screen.getByText('구간 자르기')).toBeTruthy();
    expect(titles(container)).toEqual(Array.isArray(value) || key !== 'library' ? ['남은 기록'] : []);
  });

  it('adds a completed job to a history that held damaged entries, and stores only usable ones', async () => {
    localStorage.setItem('library', JSON.stringify([null, good, 42]));
    localStorage.setItem('libOpen', '1');
    const { container, job } = await runningJob(installNative());
    job.resolve('ok');
    await settle();
    expect(titles(container)).toEqual(['테스트 영상', '남은 기록']);
    expect(JSON.parse(localStorage.getItem('library')).map((e) => e.id).slice(1)).toEqual(['g']);
  });

  it('shows no time for an entry whose completion time is not a number', async () => {
    localStorage.setItem('library', JSON.stringify([{ ...good, completedAt: 'yesterday' }, { ...good, id: 'h' }]));
    localStorage.setItem('libOpen', '1');
    installNative();
    const { container } = await renderMain();
    const badges = [...container.querySelectorAll('.library-card .qbadges')].map((b) => b.textContent);
    expect(badges).toEqual(['🎵 MP3', '🎵 MP32분 전']);
  });
});

describe('option rows, each a checkbox of its own', () => {
  const live = { ...sampleInfo, title: '라이브', is_live: true };
  const storedFlag = (key) => storedAdv()[key];
  // [row name, stored flag, description it is described by]
  const rows = [
    ['자막 다운로드', 'subtitlesEnabled', 'SRT 파일로 함께 저장 (MP3 제외)'],
    ['자동 생성 자막 포함 (CC)', 'subtitleAuto', null],
    ['영상 파일에 자막 임베드', 'subtitleEmbed', null],
    ['SponsorBlock', 'sponsorblock', '광고/스폰서/인트로/아웃트로 자동 제거'],
    ['챕터별 분할', 'splitChapters', '영상의 챕터마다 별도 파일로 저장'],
    ['구간 자르기', 'sectionEnabled', '시:분:초 지정 구간만 다운로드 · 시작점은 가장 가까운 키프레임'],
    ['라이브 처음부터 녹화', 'liveFromStart', '현재 시점이 아닌 방송 시작부터 다운로드 (실험적)'],
  ];

  it.each(rows)('"%s" is a named checkbox in the Tab order; a click on the row and Enter each flip it once', async (name, key, desc) => {
    localStorage.setItem('advOpen', '1');
    // The two smaller rows show only while subtitles are on; they start off all the same.
    localStorage.setItem('adv', JSON.stringify({ subtitlesEnabled: key !== 'subtitlesEnabled' && key.startsWith('subtitle') }));
    await lookedUp(installNative(), live);
    const box = screen.getByRole('checkbox', { name });
    expect([box.checked, box.tabIndex, box.disabled]).toEqual([false, 0, false]);
    expect(box.getAttribute('aria-describedby') && document.getElementById(box.getAttribute('aria-describedby')).textContent)
      .toBe(desc ?? null);
    const row = box.closest('.check-row');
    fireEvent.click(within(row).getByText(name));
    expect([box.checked, storedFlag(key), row.querySelector('.check').textContent]).toEqual([true, true, '✓']);
    fireEvent.click(row.querySelector('.check'));
    expect([box.checked, storedFlag(key)]).toEqual([false, false]);
    fireEvent.keyDown(box, { key: 'Enter' });
    expect([box.checked, storedFlag(key)]).toEqual([true, true]);
    fireEvent.keyDown(box, { key: 'a' });
    expect(box.checked).toBe(true);
  });

  it('offers the chapter row under the Premiere kind as a disabled, unchecked box, whatever is stored', async () => {
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ splitChapters: true }));
    await lookedUp(installNative());
    fireEvent.click(screen.getByText('✂️ Premiere 편집용'));
    const box = screen.getByRole('checkbox', { name: '챕터별 분할' });
    expect([box.checked, box.disabled]).toEqual([false, true]);
    fireEvent.click(within(box.closest('.check-row')).getByText('챕터별 분할'));
    expect(storedFlag('splitChapters')).toBe(true);
  });
});

describe('a time field focused by a click', () => {
  const minutes = () => document.querySelectorAll('.time-unit')[1];
  const selection = (field) => [field.selectionStart, field.selectionEnd];

  it('holds its whole content selected after the button is released, and a later click places the caret', async () => {
    localStorage.setItem('advOpen', '1');
    localStorage.setItem('adv', JSON.stringify({ sectionEnabled: true, downloadSection: '00:08:00-00:00:00' }));
    installNative();
    await renderMain();
    const field = minutes();
    // As WebKit does it: the press focuses the field (which selects), and the caret lands where the button is released.
    fireEvent.mouseDown(field);
    act(() => field.focus());
    expect(selection(field)).toEqual([0, 2]);
    field.setSelectionRange(1, 1);
    fireEvent.mouseUp(field);
    expect(selection(field)).toEqual([0, 2]);
    fireEvent.change(field, { target: { value: '1' } });
    expect(minutes().value).toBe('01');
    // A click into the field that already has the focus leaves the caret where it was put.
    fireEvent.mouseDown(minutes());
    minutes().setSelectionRange(1, 1);
    fireEvent.mouseUp(minutes());
    expect(selection(minutes())).toEqual([1, 1]);
  });
});

describe('the save folder field', () => {
  it('shows the whole path on hover', async () => {
    const path = `/home/user/동영상/${'아주 긴 폴더 이름이 들어간 '.repeat(3)}/고른 폴더`;
    localStorage.setItem('outputDir', path);
    installNative();
    await renderMain();
    expect(screen.getByPlaceholderText('폴더를 선택해주세요').title).toBe(path);
  });
});
