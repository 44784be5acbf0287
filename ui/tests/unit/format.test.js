import { describe, expect, it } from 'vitest';
import {
  audioMaxLabel, buildFormatId, buildFormatLabel, findSupportedLink, formatDuration, formatSection, formatViews,
  heightClass, httpUrlPattern, normalizeUrl, parseSection, qualityLabel, relativeTime, shortsEstimateMinutes,
  videoMaxLabel,
} from '../../src/format.js';
import { supportedHostWords, toolsFolderLabel } from '../../src/settings.js';

const cases = (fn, table) => table.forEach(([input, expected]) => it(`${JSON.stringify(input)} → ${expected}`, () => {
  expect(fn(...(Array.isArray(input) ? input : [input]))).toBe(expected);
}));

describe('formatDuration', () => cases(formatDuration, [
  [0, '-'], [null, '-'], [5, '0:05'], [65, '1:05'], [600, '10:00'], [3600, '1:00:00'], [3725, '1:02:05'], [86399, '23:59:59'],
]));

describe('formatViews', () => cases(formatViews, [
  [0, '-'], [undefined, '-'], [7, '7회'], [999, '999회'], [1000, '1.0천회'], [1234, '1.2천회'], [9999, '10.0천회'],
  [10_000, '1.0만회'], [123_456, '12.3만회'], [99_999_999, '10000.0만회'], [100_000_000, '1.0억회'], [250_000_000, '2.5억회'],
]));

describe('heightClass', () => cases(heightClass, [
  [0, '-'], [null, '-'], [360, '360p'], [719, '719p'], [720, 'HD'], [1080, 'FHD'], [1440, 'QHD'], [2160, '4K'], [4320, '8K'],
]));

describe('videoMaxLabel and audioMaxLabel', () => {
  cases(videoMaxLabel, [
    [{ max_height: 0, max_fps: 60, max_vcodec: 'VP9' }, '-'],
    [{ max_height: 2160, max_fps: 60, max_vcodec: 'VP9' }, '4K (2160p60) VP9'],
    [{ max_height: 1080, max_fps: 30, max_vcodec: 'H.264' }, 'FHD (1080p) H.264'],
    [{ max_height: 1080, max_fps: 49.9, max_vcodec: '' }, 'FHD (1080p)'],
    [{ max_height: 720, max_fps: 59.94, max_vcodec: 'AV1' }, 'HD (720p60) AV1'],
  ]);
  cases(audioMaxLabel, [
    [{ max_abr: 0, max_acodec: 'Opus' }, '-'],
    [{ max_abr: 129.6, max_acodec: 'AAC' }, '130 kbps AAC'],
    [{ max_abr: 160, max_acodec: '' }, '160 kbps'],
  ]);
});

describe('qualityLabel, buildFormatLabel, buildFormatId', () => {
  cases(qualityLabel, [['best', '최고'], ['2160', '4K'], ['1440', '1440p'], ['480', '480p']]);
  const shorts = { count: 5, duration: 45, cropMode: 'blur' };
  cases(buildFormatLabel, [
    [['mp3', '1080', shorts], '🎵 MP3'],
    [['webm', '1080', shorts], '🌐 WebM'],
    [['gif', '720', shorts], '🎞 GIF'],
    [['shorts', '1080', shorts], '✨ 쇼츠 5개 × 45초'],
    [['premiere', 'best', shorts], '✂️ Premiere ProRes 최고'],
    [['mp4', '2160', shorts], '🎬 MP4 4K'],
    [['mp4', '720', shorts], '🎬 MP4 720p'],
  ]);
  cases(buildFormatId, [
    [['mp3', '1080'], 'mp3'], [['webm', '720'], 'webm'], [['gif', '1080'], 'gif'], [['premiere', '2160'], 'premiere-2160'],
    [['mp4', 'best'], 'mp4-best'], [['shorts', '1080'], 'mp4-1080'],
  ]);
});

describe('parseSection and formatSection', () => {
  it.each([
    ['00:01:30-00:02:00', [0, 1, 30, 0, 2, 0]],
    ['1:2:3-4:5:6', [1, 2, 3, 4, 5, 6]],
    ['', [0, 0, 0, 0, 0, 0]],
    ['00:01:30', [0, 0, 0, 0, 0, 0]],
    [' 00:01:30-00:02:00', [0, 0, 0, 0, 0, 0]],
    ['00:01:3a-00:02:00', [0, 0, 0, 0, 0, 0]],
  ])('parseSection(%j)', (text, parts) => expect(parseSection(text)).toEqual(parts));
  it.each([
    [[0, 0, 0, 0, 0, 0], ''],
    [[0, 1, 30, 0, 2, 0], '00:01:30-00:02:00'],
    [[0, 0, 0, 0, 0, 5], '00:00:00-00:00:05'],
    [[1, 0, 0, 0, 30, 0], '01:00:00-00:30:00'],
  ])('formatSection(%j)', (parts, text) => expect(formatSection(parts)).toBe(text));
});

describe('links', () => {
  it('holds twenty host words', () => expect(supportedHostWords).toHaveLength(20));
  cases(findSupportedLink, [
    ['https://www.youtube.com/watch?v=abc', 'https://www.youtube.com/watch?v=abc'],
    ['see https://youtu.be/xyz now', 'https://youtu.be/xyz'],
    ['HTTPS://WWW.TIKTOK.COM/@a/video/1', 'HTTPS://WWW.TIKTOK.COM/@a/video/1'],
    ['<a href="https://vimeo.com/1">', 'https://vimeo.com/1'],
    ["'https://x.com/a/status/1'", 'https://x.com/a/status/1'],
    ['https://example.com/a https://play.sooplive.co.kr/b/1', 'https://play.sooplive.co.kr/b/1'],
    ['https://example.com/?ref=twitch.tv', 'https://example.com/?ref=twitch.tv'],
    ['https://example.com/video', null],
    ['youtube.com/watch?v=1', null],
    ['', null],
  ]);
  // Written out by hand, so that a misspelt host word in the settings finds no link.
  const oneLinkPerHostWord = [
    'https://www.youtube.com/watch?v=1', 'https://youtu.be/1', 'https://www.tiktok.com/@a/video/1',
    'https://www.instagram.com/reel/1', 'https://x.com/a/status/1', 'https://twitter.com/a/status/1',
    'https://www.facebook.com/watch?v=1', 'https://fb.watch/1', 'https://vimeo.com/1', 'https://www.twitch.tv/videos/1',
    'https://www.sooplive.com/v/1', 'https://vod.sooplive.co.kr/player/1', 'https://vod.afreecatv.com/player/1',
    'https://tv.naver.com/v/1', 'https://tv.kakao.com/v/1', 'https://www.dailymotion.com/video/x1',
    'https://www.reddit.com/r/a/comments/1', 'https://www.bilibili.com/video/BV1', 'https://soundcloud.com/a/b',
    'https://streamable.com/1',
  ];
  it('has a link for every host word', () => {
    expect(supportedHostWords.filter((word) => !oneLinkPerHostWord.some((link) => link.includes(word)))).toEqual([]);
  });
  cases(findSupportedLink, oneLinkPerHostWord.map((link) => [link, link]));
  cases((t) => httpUrlPattern.test(t), [
    ['https://a', true], ['HTTP://A', true], ['http://', false], ['ftp://a', false], ['https:// a', false],
  ]);
  cases(normalizeUrl, [
    ['  https://www.sooplive.com/x  ', 'https://www.sooplive.co.kr/x'],
    ['https://play.SoopLive.com/a?b=sooplive.com', 'https://play.sooplive.co.kr/a?b=sooplive.co.kr'],
    ['https://youtube.com/x', 'https://youtube.com/x'],
  ]);
});

describe('relativeTime', () => {
  const now = new Date(2025, 4, 20, 12, 0, 0).getTime();
  cases((ago) => relativeTime(now - ago * 1000, now), [
    [0, '방금'], [59, '방금'], [60, '1분 전'], [3599, '59분 전'], [3600, '1시간 전'], [86_399, '23시간 전'],
    [86_400, '1일 전'], [604_799, '6일 전'], [604_800, '5/13'],
  ]);
  it('gives month/day after a week', () => {
    expect(relativeTime(new Date(2025, 2, 5, 9, 0).getTime(), now)).toBe('3/5');
  });
});

describe('shorts estimate and tools folder', () => {
  cases(shortsEstimateMinutes, [
    [{ count: 3, duration: 30 }, 3], [{ count: 1, duration: 15 }, 1], [{ count: 10, duration: 60 }, 20], [{ count: 7, duration: 45 }, 11],
  ]);
  cases(toolsFolderLabel, [
    ['Linux x86_64', '~/.local/share/com.halvern.reelfetch/binaries'],
    ['MacIntel', '~/Library/Application Support/com.halvern.reelfetch/binaries'],
  ]);
});
