// The form's option records, their defaults, and the wire records a queued job is sent with.
import { formatDuration, parseSection } from './format.js';

export const defaultAdvancedSettings = {
  subtitlesEnabled: false,
  subtitleLangs: 'ko,en',
  subtitleAuto: false,
  subtitleEmbed: false,
  sponsorblock: false,
  rateLimit: '',
  cookiesBrowser: '',
  splitChapters: false,
  sectionEnabled: false,
  downloadSection: '',
  liveFromStart: false,
  gifFps: 15,
  gifWidth: 480,
};

export const defaultShortsSettings = { count: 3, duration: 30, cropMode: 'center' };

export const formatKinds = [
  ['mp4', '🎬 MP4 영상'],
  ['premiere', '✂️ Premiere 편집용'],
  ['mp3', '🎵 MP3 음원'],
  ['webm', '🌐 WebM'],
  ['gif', '🎞 GIF 움짤'],
  ['shorts', '✨ 쇼츠 자동'],
];

export const qualities = ['best', '2160', '1440', '1080', '720', '480'];

export const cookieBrowsers = [
  ['', '사용 안 함'],
  ['chrome', 'Chrome'],
  ['edge', 'Edge'],
  ['firefox', 'Firefox'],
  ['brave', 'Brave'],
  ['whale', 'Whale'],
];

export function activeAdvancedCount(adv) {
  return [
    adv.subtitlesEnabled,
    adv.sponsorblock,
    adv.rateLimit !== '' && adv.rateLimit != null,
    adv.cookiesBrowser !== '' && adv.cookiesBrowser != null,
    adv.splitChapters,
    adv.sectionEnabled,
    adv.liveFromStart,
  ].filter(Boolean).length;
}

// The GIF fields' bounds. Outside them ffmpeg still writes a GIF, but one no viewer plays as meant: a frame
// rate of hundreds, or a width of thousands of pixels that takes many minutes to make.
export const gifBounds = { gifFps: { min: 5, max: 30 }, gifWidth: { min: 120, max: 1280 } };

// What a GIF field stores for the text it holds: the number rounded to a whole one and brought within the
// field's bounds. Nothing, zero or less, or no number at all gives the field's default.
export function gifValue(key, value) {
  const { min, max } = gifBounds[key];
  const n = Math.round(Number(value));
  if (!Number.isFinite(n) || n < 1) return defaultAdvancedSettings[key];
  return Math.min(Math.max(n, min), max);
}

// The download record carries the GIF values for every kind, so values stored by an earlier run are mended
// as they are read.
export function withGifValuesInBounds(adv) {
  return { ...adv, gifFps: gifValue('gifFps', adv.gifFps), gifWidth: gifValue('gifWidth', adv.gifWidth) };
}

const seconds = ([h, m, s]) => h * 3600 + m * 60 + s;
const RATE_UNITS = { K: 1024, M: 1024 ** 2, G: 1024 ** 3 };

// The rate in bytes per second that yt-dlp is given for a typed limit, or null when it would refuse it.
// The native side passes a number ending in a capital K, M or G unchanged and puts M behind any other,
// so "500k" reaches yt-dlp as "500kM", which it refuses. yt-dlp rounds half to even: half a byte is none.
function rateBytes(typed) {
  const m = /^(\d+(?:\.\d+)?)([KMG]?)$/.exec(typed);
  if (!m) return null;
  const bytes = Number(m[1]) * RATE_UNITS[m[2] || 'M'];
  return bytes > 0.5 ? bytes : null;
}

// Why a download job with these options cannot run, or null. yt-dlp takes the rate in whole bytes per
// second: "0", a rate that rounds to no bytes, or anything but a decimal number with an optional unit
// makes it fail.
export function downloadOptionsProblem(adv, info) {
  if (adv.sectionEnabled && adv.downloadSection) {
    const parts = parseSection(adv.downloadSection);
    const [start, end] = [seconds(parts.slice(0, 3)), seconds(parts.slice(3, 6))];
    if (end <= start) return '구간 자르기의 끝 시각은 시작 시각보다 뒤여야 합니다';
    if (info?.duration > 0 && start >= info.duration) {
      return `구간 자르기의 시작 시각이 영상 길이(${formatDuration(info.duration)})를 넘었습니다`;
    }
  }
  const rate = String(adv.rateLimit ?? '').trim();
  if (rate && rateBytes(rate) === null) {
    return '속도 제한은 0보다 큰 숫자(MB/s)로 입력해주세요 (예: 5)';
  }
  return null;
}

// Premiere output is converted one file at a time, so it never embeds subtitles or splits chapters.
export function buildDownloadOptions(item) {
  const adv = item.adv;
  const premiere = item.formatId.startsWith('premiere-');
  return {
    url: item.url,
    format_id: item.formatId,
    output_dir: item.outputDir,
    subtitles_enabled: adv.subtitlesEnabled,
    subtitle_langs: adv.subtitleLangs,
    subtitle_auto: adv.subtitleAuto,
    subtitle_embed: premiere ? false : adv.subtitleEmbed,
    sponsorblock: adv.sponsorblock,
    rate_limit: String(adv.rateLimit ?? ''),
    cookies_browser: adv.cookiesBrowser,
    split_chapters: premiere ? false : adv.splitChapters,
    download_section: adv.sectionEnabled ? adv.downloadSection : '',
    live_from_start: adv.liveFromStart,
    gif_fps: adv.gifFps,
    gif_width: adv.gifWidth,
    duration_seconds: item.info?.duration || 0,
  };
}

export function buildShortsOptions(item) {
  return {
    url: item.url,
    output_dir: item.outputDir,
    shorts_count: item.shorts.count,
    clip_duration: item.shorts.duration,
    crop_mode: item.shorts.cropMode,
    cookies_browser: item.adv.cookiesBrowser,
  };
}
