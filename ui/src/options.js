// The form's option records, their defaults, and the wire records a queued job is sent with.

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
    rate_limit: adv.rateLimit,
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
