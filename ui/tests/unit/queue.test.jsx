import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, within } from '@testing-library/react';
import { deferred, installNative } from './native.js';
import { mainButton, renderMain, sampleInfo, screen, urlField, waitFor } from './render.jsx';

// A native side whose jobs end only when the test says so.
function jobNative() {
  const native = installNative();
  const jobs = [];
  const start = (opts) => {
    const d = deferred();
    jobs.push({ opts, ...d });
    return d.promise;
  };
  native.on('download_video', ({ opts }) => start(opts));
  native.on('generate_shorts', ({ opts }) => start(opts));
  native.on('get_video_info', ({ url }) => ({ ...sampleInfo, title: `영상 ${url.split('/').pop()}` }));
  native.on('cancel_download', () => true);
  return { native, jobs };
}

async function addJob(name) {
  fireEvent.change(urlField(), { target: { value: `https://youtu.be/${name}` } });
  await screen.findByText(`영상 ${name}`, { selector: 'h2' });
  fireEvent.click(mainButton());
}

async function mainWithFolder() {
  const view = await renderMain();
  await waitFor(() => expect(screen.getByPlaceholderText('폴더를 선택해주세요').value).not.toBe(''));
  return view;
}

// The main screen with job "a" sent and still running.
async function firstJobRunning(stand = jobNative()) {
  const view = await mainWithFolder();
  await addJob('a');
  await waitFor(() => expect(stand.jobs).toHaveLength(1));
  return { ...stand, ...view };
}

const rows = (container) => [...container.querySelectorAll('.queue-card .queue-item')];
const rowOf = (container, name) => rows(container).find((r) => r.textContent.includes(`영상 ${name}`));
const sentUrls = (jobs) => jobs.map((j) => j.opts.url.split('/').pop());
const settle = () => act(async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
});
const emitProgress = (native, p) => act(() => native.emit('download-progress', {
  percent: 0, speed: '', eta: '', total_size: '', status: 'downloading', message: '', current_part: 0, total_parts: 0, ...p,
}));

describe('runQueue', () => {
  it('runs jobs added quickly one after another, in the order added', async () => {
    const { jobs, container } = await firstJobRunning();
    await addJob('b');
    await addJob('c');
    expect(mainButton().textContent).toBe('⊕ 큐에 추가');
    expect(rows(container).map((r) => r.className)).toEqual(['queue-item q-downloading', 'queue-item q-pending', 'queue-item q-pending']);
    expect(within(rowOf(container, 'a')).getByText('⬇ 시작 중...')).toBeTruthy();
    expect(within(rowOf(container, 'b')).getByText('⏸ 대기 중')).toBeTruthy();
    expect(container.querySelector('.queue-count').textContent).toBe('3');

    jobs[0].resolve('ok');
    await waitFor(() => expect(jobs).toHaveLength(2));
    await settle();
    expect(jobs).toHaveLength(2);
    jobs[1].reject('ERROR: b failed');
    await waitFor(() => expect(jobs).toHaveLength(3));
    jobs[2].resolve('ok');
    await waitFor(() => expect(mainButton().textContent).toBe('⬇ 다운로드 시작'));
    expect(sentUrls(jobs)).toEqual(['a', 'b', 'c']);
    expect(within(rowOf(container, 'b')).getByText('ERROR: b failed').className).toBe('qerror');
    expect(container.querySelector('.queue-summary').textContent).toBe('✓ 2개 완료');
  });

  it('runs a retried item again in its old place, before items added after it', async () => {
    const { jobs, container } = await firstJobRunning();
    jobs[0].reject('network');
    await waitFor(() => expect(rowOf(container, 'a').className).toContain('q-failed'));
    await addJob('b');
    await waitFor(() => expect(jobs).toHaveLength(2));
    await addJob('c');
    fireEvent.click(within(rowOf(container, 'a')).getByTitle('재시도'));
    expect(within(rowOf(container, 'a')).getByText('⏸ 대기 중')).toBeTruthy();
    expect(rowOf(container, 'a').querySelector('.qerror')).toBeNull();
    jobs[1].resolve('ok');
    await waitFor(() => expect(jobs).toHaveLength(3));
    expect(sentUrls(jobs)).toEqual(['a', 'b', 'a']);
    expect(rows(container).map((r) => r.textContent.includes('영상 a'))).toEqual([true, false, false]);
  });

  it('never sends a pending item removed before it starts', async () => {
    const { jobs, container } = await firstJobRunning();
    await addJob('b');
    await addJob('c');
    expect(within(rowOf(container, 'a')).queryByTitle('제거')).toBeNull();
    fireEvent.click(within(rowOf(container, 'b')).getByTitle('제거'));
    jobs[0].resolve('ok');
    await waitFor(() => expect(jobs).toHaveLength(2));
    jobs[1].resolve('ok');
    await waitFor(() => expect(rowOf(container, 'c').className).toContain('q-completed'));
    expect(sentUrls(jobs)).toEqual(['a', 'c']);
  });

  it('shows progress of the running item only: part badge, bar per part, and stage messages', async () => {
    const { native, jobs } = jobNative();
    const { container } = await mainWithFolder();
    native.emit('download-progress', { percent: 50, speed: '1MiB/s', status: 'downloading', message: '' });
    await addJob('a');
    await waitFor(() => expect(jobs).toHaveLength(1));
    await addJob('b');
    const row = () => rowOf(container, 'a');
    const progress = (p) => emitProgress(native, p);
    expect(within(row()).getByText('⬇ 시작 중...')).toBeTruthy();
    await progress({ percent: 42.37, speed: '3.2MiB/s', current_part: 2, total_parts: 5 });
    expect(within(row()).getByText('📑 파트 2/5')).toBeTruthy();
    expect(within(row()).getByText('⬇ 42.4% · 3.2MiB/s')).toBeTruthy();
    const partTwoFill = row().querySelector('.qbar-fill');
    expect(partTwoFill.style.width).toBe('42.37%');
    await progress({ percent: 80, current_part: 2, total_parts: 5 });
    expect(row().querySelector('.qbar-fill')).toBe(partTwoFill);
    expect(within(row()).getByText('⬇ 80.0% · ...')).toBeTruthy();
    await progress({ percent: 3, current_part: 3, total_parts: 5 });
    expect(row().querySelector('.qbar-fill')).not.toBe(partTwoFill);
    await progress({ percent: 100, status: 'merging', message: '병합 중...' });
    expect(within(row()).getByText('🔄 병합 중...')).toBeTruthy();
    expect(within(row()).queryByText(/파트/)).toBeNull();
    await progress({ percent: 10, status: 'converting', message: '' });
    expect(within(row()).getByText('🔄 converting')).toBeTruthy();
    expect(rowOf(container, 'b').querySelector('.qbar')).toBeNull();
  });

  it('leaves the form untouched while progress events arrive: no field is written again', async () => {
    const { native, container } = await firstJobRunning();
    const fields = [...container.querySelectorAll('.card input, .card select')];
    expect(fields.length).toBeGreaterThan(1);
    const writes = [];
    const watcher = new MutationObserver((records) => writes.push(...records));
    for (const field of fields) watcher.observe(field, { attributes: true });
    for (const percent of [10, 20, 30]) await emitProgress(native, { percent, speed: '1MiB/s' });
    watcher.disconnect();
    expect(container.querySelector('.qbar-fill').style.width).toBe('30%');
    expect(writes.map((r) => `${r.target.className}: ${r.attributeName}`)).toEqual([]);
  });

  it('holds the running row still while the queue is out of view, and catches up as it comes into view', async () => {
    const watchers = [];
    vi.stubGlobal('IntersectionObserver', class {
      constructor(report) { this.report = report; watchers.push(this); }
      observe(element) { this.element = element; }
      disconnect() {}
    });
    try {
      const { native, container } = await firstJobRunning();
      const watcher = watchers.find((w) => w.element?.classList.contains('queue-card'));
      expect(watcher).toBeTruthy();
      const row = () => rowOf(container, 'a');
      const seen = (isIntersecting) => act(() => watcher.report([{ isIntersecting }]));
      await emitProgress(native, { percent: 10, speed: '1MiB/s' });
      await seen(false);
      await emitProgress(native, { percent: 20, speed: '2MiB/s', current_part: 1, total_parts: 2 });
      expect(within(row()).getByText('⬇ 10.0% · 1MiB/s')).toBeTruthy();
      expect(row().querySelector('.qbar-fill').style.width).toBe('10%');
      expect(within(row()).queryByText(/파트/)).toBeNull();
      await seen(true);
      expect(within(row()).getByText('⬇ 20.0% · 2MiB/s')).toBeTruthy();
      expect(within(row()).getByText('📑 파트 1/2')).toBeTruthy();
      expect(row().querySelector('.qbar-fill').style.width).toBe('20%');
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('eases the fill to a report a pixel or more away; a smaller step is set at once, or after an easing under way', async () => {
    const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth');
    Object.defineProperty(HTMLElement.prototype, 'clientWidth', {
      configurable: true,
      get() { return this.classList.contains('qbar') ? 500 : 0; },
    });
    let now = 1_000_000;
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => now);
    try {
      const { native, container } = await firstJobRunning();
      const fill = () => rowOf(container, 'a').querySelector('.qbar-fill');
      // [ms since the last report, percent, width shown, eased?] on a 500 px track: 0.2 % is a pixel.
      const steps = [
        [0, 10, '10%', true],
        [100, 10.1, '10%', true], // half a pixel while the easing to 10 % runs: waits
        [400, 10.15, '10.15%', false], // under a pixel, nothing easing
        [100, 10.3, '10.3%', false],
        [100, 11, '11%', true], // 3.5 px
        [100, 11.1, '11%', true],
        [400, 11.15, '11.15%', false],
        [100, 11.15, '11.15%', false],
        // Small steps that add up to more than a pixel during an easing do not start another.
        [100, 12, '12%', true],
        [100, 12.15, '12%', true],
        [100, 12.3, '12%', true],
        [100, 12.45, '12.45%', false],
        [100, 12.6, '12.6%', false],
      ];
      for (const [after, percent, shown, eased] of steps) {
        now += after;
        await emitProgress(native, { percent, speed: '1MiB/s' });
        expect([percent, fill().style.width, fill().style.transition]).toEqual([percent, shown, eased ? '' : 'none']);
        expect(within(rowOf(container, 'a')).getByText(`⬇ ${percent.toFixed(1)}% · 1MiB/s`)).toBeTruthy();
      }
      // A step that waited for an easing shows when it ends, with no report after it.
      now += 100;
      await emitProgress(native, { percent: 13, speed: '1MiB/s' });
      now += 100;
      await emitProgress(native, { percent: 13.1, speed: '1MiB/s' });
      expect(fill().style.width).toBe('13%');
      now += 200;
      await waitFor(() => expect(fill().style.width).toBe('13.1%'));
      // A new part starts a fill of its own, whose small steps are set at once as well.
      now += 400;
      await emitProgress(native, { percent: 0.05, speed: '1MiB/s', current_part: 2, total_parts: 2 });
      expect(fill().style.width).toBe('0.05%');
      now += 400;
      await emitProgress(native, { percent: 0.1, speed: '1MiB/s', current_part: 2, total_parts: 2 });
      expect([fill().style.width, fill().style.transition]).toEqual(['0.1%', 'none']);
    } finally {
      clock.mockRestore();
      if (width) Object.defineProperty(HTMLElement.prototype, 'clientWidth', width);
      else delete HTMLElement.prototype.clientWidth;
    }
  });

  // The running row's bar on a track of `trackPx` pixels, on a clock the test sets.
  async function barOnTrack(trackPx) {
    const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth');
    Object.defineProperty(HTMLElement.prototype, 'clientWidth', {
      configurable: true,
      get() { return this.classList.contains('qbar') ? trackPx : 0; },
    });
    const clock = { now: 1_000_000 };
    const spy = vi.spyOn(Date, 'now').mockImplementation(() => clock.now);
    const restore = () => {
      spy.mockRestore();
      if (width) Object.defineProperty(HTMLElement.prototype, 'clientWidth', width);
      else delete HTMLElement.prototype.clientWidth;
    };
    try {
      const { native, container } = await firstJobRunning();
      const fill = () => rowOf(container, 'a').querySelector('.qbar-fill');
      const report = (after, percent) => {
        clock.now += after;
        return emitProgress(native, { percent, speed: '1MiB/s' });
      };
      // The page reads the time from the clock and waits on timers: both move on together.
      const pass = (ms) => act(() => {
        clock.now += ms;
        vi.advanceTimersByTime(ms);
      });
      return { fill, report, pass, restore };
    } catch (e) {
      restore();
      throw e;
    }
  }

  // On a 400 px track a quarter of a per cent is one pixel, exactly.
  it.each([
    ['exactly one pixel', 10.25, true],
    ['more than a pixel', 10.5, true],
    ['under a pixel', 10.2, false],
  ])('a step of %s, to %s %%, eases: %s', async (_, percent, eased) => {
    const { fill, report, restore } = await barOnTrack(400);
    try {
      await report(0, 10);
      await report(400, percent);
      expect([fill().style.width, fill().style.transition]).toEqual([`${percent}%`, eased ? '' : 'none']);
    } finally {
      restore();
    }
  });

  it('shows a step that waited the moment the easing under way ends, not a whole easing later', async () => {
    const { fill, report, pass, restore } = await barOnTrack(400);
    try {
      await report(0, 10);
      // 100 ms into the 300 ms easing to 10 %, a step of a fifth of a pixel waits for it to end.
      await report(100, 10.05);
      expect(fill().style.width).toBe('10%');
      await pass(199);
      expect(fill().style.width).toBe('10%');
      await pass(1);
      expect([fill().style.width, fill().style.transition]).toEqual(['10.05%', 'none']);
    } finally {
      restore();
    }
  });

  it('eases every step where the width of the track is not known', async () => {
    let now = 1_000_000;
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => now);
    try {
      const { native, container } = await firstJobRunning();
      for (const percent of [10, 10.01, 10.02]) {
        now += 400;
        await emitProgress(native, { percent, speed: '1MiB/s' });
        expect(rowOf(container, 'a').querySelector('.qbar-fill').style.transition).toBe('');
      }
    } finally {
      clock.mockRestore();
    }
  });

  it('shows progress on the downloading row when it is not the first', async () => {
    const { native, jobs, container } = await firstJobRunning();
    await addJob('b');
    jobs[0].resolve('ok');
    await waitFor(() => expect(jobs).toHaveLength(2));
    await emitProgress(native, { percent: 42.37, speed: '3.2MiB/s' });
    expect(within(rowOf(container, 'b')).getByText('⬇ 42.4% · 3.2MiB/s')).toBeTruthy();
    expect(within(rowOf(container, 'a')).getByText('✓ 완료')).toBeTruthy();
  });

  it('completes a job: row, notification with the title, and a first history entry "방금"', async () => {
    localStorage.setItem('libOpen', '1');
    localStorage.setItem('library', JSON.stringify([
      { id: 'old', title: '예전 영상', thumbnail: '', formatLabel: '🎵 MP3', outputDir: '/old', completedAt: Date.now() - 7200_000 },
    ]));
    const { native, jobs, container } = await firstJobRunning();
    jobs[0].resolve('ok');
    await waitFor(() => expect(within(rowOf(container, 'a')).getByText('✓ 완료')).toBeTruthy());
    await waitFor(() => expect(native.callsOf('plugin:notification|notify')).toHaveLength(1));
    expect(native.callsOf('plugin:notification|notify')[0].args).toEqual({ options: { title: '다운로드 완료', body: '영상 a' } });
    const entries = [...container.querySelectorAll('.library-card .queue-item')];
    expect(entries.map((e) => e.querySelector('.qtitle').textContent)).toEqual(['영상 a', '예전 영상']);
    expect(within(entries[0]).getByText('방금')).toBeTruthy();
    expect(within(entries[1]).getByText('2시간 전')).toBeTruthy();
    const stored = JSON.parse(localStorage.getItem('library'));
    expect(stored[0]).toMatchObject({ title: '영상 a', formatLabel: '🎬 MP4 1080p', outputDir: '/home/user/Downloads' });
    expect(Object.keys(stored[0]).sort()).toEqual(['completedAt', 'formatLabel', 'id', 'outputDir', 'thumbnail', 'title']);

    fireEvent.click(within(rowOf(container, 'a')).getByTitle('폴더 열기'));
    await waitFor(() => expect(native.callsOf('open_folder')).toHaveLength(1));
    expect(native.callsOf('open_folder')[0].args).toEqual({ path: '/home/user/Downloads' });
  });

  it.each([
    [true, '사용자가 취소함', 1],
    [false, 'ERROR: interrupted', 0],
  ])('cancel confirmed %s', async (confirmed, shown, cancels) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(confirmed);
    const { native, jobs, container } = await firstJobRunning();
    fireEvent.click(within(rowOf(container, 'a')).getByTitle('다운로드 취소'));
    expect(confirm).toHaveBeenCalledWith('진행 중인 다운로드를 취소하시겠습니까?\n받던 임시 파일은 자동 정리됩니다.');
    await settle();
    expect(native.callsOf('cancel_download')).toHaveLength(cancels);
    expect(rowOf(container, 'a').className).toContain('q-downloading');
    jobs[0].reject('ERROR: interrupted');
    await waitFor(() => expect(within(rowOf(container, 'a')).getByText(shown)).toBeTruthy());
    // Only a completed job is announced; a failed or cancelled one is not.
    expect(native.callsOf('plugin:notification|notify')).toHaveLength(0);
    confirm.mockRestore();
  });

  it('shows a rejected cancel in the error line', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const stand = jobNative();
    stand.native.on('cancel_download', () => { throw '취소 실패'; });
    const { container } = await firstJobRunning(stand);
    fireEvent.click(within(rowOf(container, 'a')).getByTitle('다운로드 취소'));
    await waitFor(() => expect(container.querySelector('.error').textContent).toBe('⚠ 취소 실패'));
    window.confirm.mockRestore();
  });

  it('clears finished items only, leaving pending and downloading ones', async () => {
    const { jobs, container } = await firstJobRunning();
    expect(screen.queryByText('완료 항목 비우기')).toBeNull();
    jobs[0].resolve('ok');
    await waitFor(() => expect(rowOf(container, 'a').className).toContain('q-completed'));
    await addJob('b');
    await waitFor(() => expect(jobs).toHaveLength(2));
    jobs[1].reject('x');
    await waitFor(() => expect(rowOf(container, 'b').className).toContain('q-failed'));
    await addJob('c');
    await waitFor(() => expect(jobs).toHaveLength(3));
    await addJob('d');
    fireEvent.click(screen.getByText('완료 항목 비우기'));
    expect(rows(container).map((r) => r.className)).toEqual(['queue-item q-downloading', 'queue-item q-pending']);
    expect(screen.queryByText('완료 항목 비우기')).toBeNull();
  });
});

describe('history', () => {
  const entry = (i) => ({ id: `e${i}`, title: `기록 ${i}`, thumbnail: '', formatLabel: '🎵 MP3', outputDir: '/o', completedAt: 1_700_000_000_000 + i });

  it('keeps at most 30 entries: the 31st completion drops the oldest', async () => {
    localStorage.setItem('library', JSON.stringify(Array.from({ length: 30 }, (_, i) => entry(30 - i))));
    const { jobs } = jobNative();
    const { container } = await mainWithFolder();
    await addJob('new');
    await waitFor(() => expect(jobs).toHaveLength(1));
    jobs[0].resolve('ok');
    await waitFor(() => expect(JSON.parse(localStorage.getItem('library'))[0].title).toBe('영상 new'));
    const stored = JSON.parse(localStorage.getItem('library'));
    expect(stored).toHaveLength(30);
    expect(stored.at(-1).id).toBe('e2');
    expect(container.querySelector('.library-card .adv-count').textContent).toBe('30');
  });

  it('removes one entry, and clears the whole history only after confirmation', async () => {
    localStorage.setItem('library', JSON.stringify([entry(2), entry(1)]));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    jobNative();
    const { container } = await mainWithFolder();
    expect(screen.queryByText('기록 1')).toBeNull();
    fireEvent.click(screen.getByText('🗂 라이브러리'));
    expect(localStorage.getItem('libOpen')).toBe('1');
    fireEvent.click(within(screen.getByText('기록 2').closest('.queue-item')).getByTitle('기록에서 제거'));
    expect(JSON.parse(localStorage.getItem('library')).map((e) => e.id)).toEqual(['e1']);

    fireEvent.click(screen.getByText('라이브러리 전체 비우기'));
    expect(confirm).toHaveBeenCalledWith('라이브러리를 비우시겠습니까?');
    expect(screen.getByText('기록 1')).toBeTruthy();
    confirm.mockReturnValue(true);
    fireEvent.click(screen.getByText('라이브러리 전체 비우기'));
    expect(container.querySelector('.library-card')).toBeNull();
    expect(localStorage.getItem('library')).toBeNull();
    confirm.mockRestore();
  });

  it('starts empty when the stored history is not a list', async () => {
    localStorage.setItem('library', '{"id":"x"}');
    jobNative();
    const { container } = await mainWithFolder();
    expect(container.querySelector('.library-card')).toBeNull();
  });
});
