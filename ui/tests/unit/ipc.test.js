import { beforeEach, describe, expect, it } from 'vitest';
import * as ipc from '../../src/ipc.js';

let posted;
beforeEach(() => {
  posted = [];
  window.webkit = { messageHandlers: { ipc: { postMessage: (text) => posted.push(JSON.parse(text)) } } };
});

const last = () => posted[posted.length - 1];

describe('invoke', () => {
  it('posts id, command and arguments, and resolves with the answer of that id', async () => {
    const a = ipc.invoke('get_video_info', { url: 'https://youtu.be/x' });
    const b = ipc.invoke('check_binaries_ready');
    const [first, second] = posted;
    expect(first).toMatchObject({ cmd: 'get_video_info', args: { url: 'https://youtu.be/x' } });
    expect(second).toMatchObject({ cmd: 'check_binaries_ready', args: {} });
    expect(second.id).toBeGreaterThan(first.id);
    window.__ipc.resolve(second.id, true, false);
    window.__ipc.resolve(first.id, true, { title: 't' });
    await expect(a).resolves.toEqual({ title: 't' });
    await expect(b).resolves.toBe(false);
  });

  it('rejects with the error text unchanged', async () => {
    const call = ipc.invoke('setup_binaries');
    window.__ipc.resolve(last().id, false, '다운로드 실패');
    await expect(call).rejects.toBe('다운로드 실패');
  });

  it('ignores a second answer and answers for unknown ids', async () => {
    const call = ipc.invoke('cancel_download');
    const { id } = last();
    window.__ipc.resolve(id, true, true);
    window.__ipc.resolve(id, false, 'late');
    window.__ipc.resolve(999999, true, 1);
    await expect(call).resolves.toBe(true);
  });

  it('rejects when there is no bridge', async () => {
    delete window.webkit;
    await expect(ipc.invoke('open_url', { url: 'x' })).rejects.toMatch(/bridge unavailable/);
  });
});

describe('listen', () => {
  it('registers with the native side first, then delivers each event of a batch in order', async () => {
    const seen = [];
    const pending = ipc.listen('download-progress', (e) => seen.push([e.event, e.payload]));
    expect(last()).toMatchObject({ cmd: 'plugin:event|listen', args: { event: 'download-progress' } });
    window.__ipc.emit([['download-progress', { percent: 1 }]]);
    expect(seen).toEqual([]);
    window.__ipc.resolve(last().id, true, null);
    const unlisten = await pending;
    window.__ipc.emit([['download-progress', { percent: 2 }], ['update-progress', 'x'], ['download-progress', { percent: 3 }]]);
    expect(seen).toEqual([['download-progress', { percent: 2 }], ['download-progress', { percent: 3 }]]);
    unlisten();
    expect(last()).toMatchObject({ cmd: 'plugin:event|unlisten', args: { event: 'download-progress' } });
    window.__ipc.emit([['download-progress', { percent: 4 }]]);
    expect(seen).toHaveLength(2);
  });

  it('keeps other handlers of the same event after one unlistens', async () => {
    const seen = [];
    const p1 = ipc.listen('setup-progress', () => seen.push(1));
    window.__ipc.resolve(last().id, true, null);
    const p2 = ipc.listen('setup-progress', () => seen.push(2));
    window.__ipc.resolve(last().id, true, null);
    const [stop1, stop2] = await Promise.all([p1, p2]);
    const before = posted.length;
    stop1();
    expect(posted).toHaveLength(before);
    window.__ipc.emit([['setup-progress', {}]]);
    expect(seen).toEqual([2]);
    stop2();
    expect(last().cmd).toBe('plugin:event|unlisten');
  });
});

describe('platform operations', () => {
  it.each([
    [() => ipc.downloadDir(), 'plugin:path|resolve_directory', { directory: 'Download' }],
    [() => ipc.pickFolder('/home/u/Videos'), 'plugin:dialog|open', { directory: true, multiple: false, defaultPath: '/home/u/Videos' }],
    [() => ipc.pickFolder(''), 'plugin:dialog|open', { directory: true, multiple: false, defaultPath: null }],
    [() => ipc.readClipboardText(), 'plugin:clipboard-manager|read_text', {}],
    [() => ipc.isPermissionGranted(), 'plugin:notification|is_permission_granted', {}],
    [() => ipc.requestPermission(), 'plugin:notification|request_permission', {}],
    [() => ipc.sendNotification('다운로드 완료', '제목'), 'plugin:notification|notify', { options: { title: '다운로드 완료', body: '제목' } }],
  ])('%#: %s', async (call, cmd, args) => {
    const answer = call();
    expect(last()).toMatchObject({ cmd, args });
    window.__ipc.resolve(last().id, true, 'v');
    await expect(answer).resolves.toBe('v');
  });
});
