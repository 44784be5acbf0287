// The pure guards between what a user types or has stored and what the page shows or sends.
import { describe, expect, it } from 'vitest';
import { oneLinkOf, relativeTime, twoDigitEdit, withoutReportAdvice } from '../../src/format.js';
import { defaultAdvancedSettings, downloadOptionsProblem, gifValue, withGifValuesInBounds } from '../../src/options.js';
import { usableLibraryEntries } from '../../src/queue.js';

const advice = 'please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue '
  + 'template. Confirm you are on the latest version using  yt-dlp -U';
const capitalised = `P${advice.slice(1)}`;

describe('withoutReportAdvice', () => {
  it.each([
    [
      `ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>); ${advice}`,
      "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>)",
    ],
    [`ERROR: [youtube] abc: Unable to extract data. ${capitalised}`, 'ERROR: [youtube] abc: Unable to extract data.'],
    [`WARNING: slow\nERROR: one; ${advice}\nERROR: two; ${advice}\n`, 'WARNING: slow\nERROR: one\nERROR: two\n'],
    [
      'ERROR: x; please report this issue on https://github.com/yt-dlp/yt-dlp , filling out the "Broken site" issue '
        + 'template properly. Confirm you are on the latest version using yt-dlp -U',
      'ERROR: x',
    ],
    [capitalised, ''],
    ['ERROR: [youtube] x: Video unavailable', 'ERROR: [youtube] x: Video unavailable'],
    ['please report this issue on the forum', 'please report this issue on the forum'],
    ['', ''],
  ])('%j', (text, shown) => expect(withoutReportAdvice(text)).toBe(shown));
});

describe('oneLinkOf', () => {
  it.each([
    ['https://youtu.be/a https://youtu.be/b', 'https://youtu.be/a'],
    ['https://example.com/x https://vimeo.com/2 https://youtu.be/3', 'https://vimeo.com/2'],
    ['https://example.com/x\nhttps://example.com/y', 'https://example.com/x'],
    ['보세요 "https://youtu.be/a" 그리고 <https://youtu.be/b>', 'https://youtu.be/a'],
    ['  https://youtu.be/a  ', '  https://youtu.be/a  '],
    ['보세요 https://youtu.be/a 링크', '보세요 https://youtu.be/a 링크'],
    ['https://youtu.be/a https://', 'https://youtu.be/a https://'],
    ['no link', 'no link'],
    ['', ''],
  ])('%j → %j', (text, kept) => expect(oneLinkOf(text)).toBe(kept));
});

// The text a field holds after the browser put `typed` over the selection [start, end) of `shown`.
const edit = (shown, [start, end], typed) => shown.slice(0, start) + typed + shown.slice(end);

describe('twoDigitEdit', () => {
  it.each([
    ['00', [0, 0], '2', 2], ['00', [1, 1], '2', 2], ['00', [2, 2], '2', 2], ['00', [0, 2], '2', 2], ['00', [0, 1], '2', 2],
    ['02', [0, 0], '5', 25], ['02', [1, 1], '5', 25], ['02', [2, 2], '5', 25], ['02', [0, 2], '5', 5],
    ['25', [1, 2], '3', 23], ['25', [0, 0], '3', 53], ['55', [1, 1], '5', 55],
    ['00', [0, 2], '123', 23], ['00', [1, 1], 'a', 0], ['25', [1, 2], '', 2], ['25', [0, 2], '', 0],
  ])('%j with [%j] replaced by %j → %i', (shown, range, typed, value) => {
    expect(twoDigitEdit(shown, edit(shown, range, typed))).toBe(value);
  });
});

describe('gifValue and withGifValuesInBounds', () => {
  it.each([
    ['gifFps', '24', 24], ['gifFps', 24, 24], ['gifFps', '12.5', 13], ['gifFps', 12.4, 12], ['gifFps', '5', 5],
    ['gifFps', '30', 30], ['gifFps', '4', 5], ['gifFps', '1', 5], ['gifFps', '31', 30], ['gifFps', '1510', 30],
    ['gifFps', '4294967296', 30], ['gifFps', '0.4', 15], ['gifFps', '-3', 15], ['gifFps', -3, 15], ['gifFps', '0', 15],
    ['gifFps', '', 15], ['gifFps', 'abc', 15], ['gifFps', null, 15], ['gifFps', undefined, 15], ['gifFps', {}, 15],
    ['gifFps', '1e400', 15],
    ['gifWidth', '320', 320], ['gifWidth', '120', 120], ['gifWidth', '1280', 1280], ['gifWidth', '119', 120],
    ['gifWidth', '32', 120], ['gifWidth', '1281', 1280], ['gifWidth', '480320', 1280], ['gifWidth', '', 480],
    ['gifWidth', '0', 480], ['gifWidth', '-100', 480],
  ])('%s %j → %j', (key, value, stored) => expect(gifValue(key, value)).toBe(stored));

  it('mends stored values and keeps every other key', () => {
    expect(withGifValuesInBounds({ ...defaultAdvancedSettings, gifFps: 12.5, gifWidth: 480320, extra: 'kept' }))
      .toEqual({ ...defaultAdvancedSettings, gifFps: 13, gifWidth: 1280, extra: 'kept' });
    expect(withGifValuesInBounds({ ...defaultAdvancedSettings, gifFps: 1510, gifWidth: -3 }))
      .toMatchObject({ gifFps: 30, gifWidth: 480 });
  });
});

describe('downloadOptionsProblem', () => {
  const endFirst = '구간 자르기의 끝 시각은 시작 시각보다 뒤여야 합니다';
  const pastEnd = (d) => `구간 자르기의 시작 시각이 영상 길이(${d})를 넘었습니다`;
  const badRate = '속도 제한은 0보다 큰 숫자(MB/s)로 입력해주세요 (예: 5)';
  const cut = (downloadSection, sectionEnabled = true) => ({ ...defaultAdvancedSettings, sectionEnabled, downloadSection });
  const rate = (rateLimit) => ({ ...defaultAdvancedSettings, rateLimit });

  it.each([
    [cut('00:00:20-00:00:00'), 125, endFirst],
    [cut('00:00:10-00:00:10'), 125, endFirst],
    [cut('01:00:00-00:59:59'), 0, endFirst],
    [cut('00:00:10-00:00:30'), 4, pastEnd('0:04')],
    [cut('00:00:04-00:00:30'), 4, pastEnd('0:04')],
    [cut('00:00:03-00:00:30'), 4, null],
    [cut('00:00:10-00:00:30'), 0, null],
    [cut('00:00:20-00:00:00', false), 125, null],
    [cut(''), 125, null],
    [rate(''), 125, null],
    [rate('   '), 125, null],
    [rate('5'), 125, null],
    [rate(' 1.5 '), 125, null],
    [rate('0.5'), 125, null],
    [rate(5), 125, null],
    // A bare number is MB/s, so these small rates are whole bytes enough; read in KB/s they would be refused.
    ...['0.0001', '0.0000005'].map((r) => [rate(r), 125, null]),
    // A capital K, M or G is the unit the native side passes on unchanged; without one the number is MB/s.
    ...['500K', '2M', ' 2M ', '1.5G', '0.5K', '1K', '0.0005K', '0.000001M'].map((r) => [rate(r), 125, null]),
    // Half a byte per second or less rounds to none, which yt-dlp cannot take.
    ...['0K', '0M', '0.0004K', '0.00048828125K', '0.0000004M', '0.0000004'].map((r) => [rate(r), 125, badRate]),
    // A lower-case unit reaches yt-dlp with M put behind it ("500kM"), so do a second unit and a space.
    ...['500k', '2m', '1g', '5KB', '5MM', '5 M', 'K', 'M5', '5T'].map((r) => [rate(r), 125, badRate]),
    ...['0', '0.0', '0.0000001', 'abc', '-1', '-1K', '1e3', '.5', '5.', '1,5', '５'].map((r) => [rate(r), 125, badRate]),
  ])('%j on a video of %i s', (adv, duration, problem) => {
    expect(downloadOptionsProblem(adv, { duration })).toBe(problem);
  });
});

describe('usableLibraryEntries and relativeTime of a damaged entry', () => {
  const good = { id: 'a', title: '영상', thumbnail: '', formatLabel: '🎵 MP3', outputDir: '/o', completedAt: 1 };
  it('keeps records the page can show, as stored, and leaves out everything else', () => {
    const bare = { id: 'b', title: '', formatLabel: '' };
    const stored = [
      null, 5, 'text', true, [], [good], { ...good, id: 7 }, { ...good, title: { x: 1 } }, { ...good, formatLabel: null },
      { ...good, thumbnail: 3 }, { ...good, outputDir: [] }, good, bare, { ...good, completedAt: 'soon' },
    ];
    expect(usableLibraryEntries(stored)).toEqual([good, bare, { ...good, completedAt: 'soon' }]);
  });

  it.each(['soon', null, undefined, Number.NaN, {}])('no time text for a completion time of %j', (completedAt) => {
    expect(relativeTime(completedAt, 1_700_000_000_000)).toBe('');
  });
});
