// Settings of the page: the maker's site, the link hosts it recognises, and the identity it shows.

export const appVersion = '1.0.2';

// The same site as the native side's maker_base_url.
export const makerSiteUrl = 'https://halvern.com/';
export const makerSiteName = 'Orvelworks';
export const makerStudioName = 'Halvern Studio';

// Host words of the fifteen supported sites; a link counts when one of them occurs after its scheme.
export const supportedHostWords = [
  'youtube.com', 'youtu.be',
  'tiktok.com',
  'instagram.com',
  'x.com', 'twitter.com',
  'facebook.com', 'fb.watch',
  'vimeo.com',
  'twitch.tv',
  'sooplive.com', 'sooplive.co.kr', 'afreecatv.com',
  'tv.naver.com',
  'tv.kakao.com',
  'dailymotion.com',
  'reddit.com',
  'bilibili.com',
  'soundcloud.com',
  'streamable.com',
];

// SOOP's international host is looked up and downloaded through its Korean host.
export const soopInternationalHost = 'sooplive.com';
export const soopKoreanHost = 'sooplive.co.kr';

const appIdentifier = 'com.halvern.reelfetch';

// The tools folder of the running system's profile, written with the home folder as "~".
export function toolsFolderLabel(platform = navigator.platform || navigator.userAgent || '') {
  if (/mac/i.test(platform)) return `~/Library/Application Support/${appIdentifier}/binaries`;
  return `~/.local/share/${appIdentifier}/binaries`;
}
