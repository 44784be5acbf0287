// Pure helpers of the form and the lists: what the page shows for a value, and the links it accepts.
import { soopInternationalHost, soopKoreanHost, supportedHostWords } from './settings.js';

const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// A link runs from its scheme to the next blank, quote or angle bracket.
export const supportedLinkPattern = new RegExp(
  `https?://[^\\s'"<>]*?(?:${supportedHostWords.map(escapeRegExp).join('|')})[^\\s'"<>]*`,
  'i',
);

export const httpUrlPattern = /^https?:\/\/\S/i;

export function findSupportedLink(text) {
  const match = supportedLinkPattern.exec(text || '');
  return match ? match[0] : null;
}

const anyLinkPattern = /https?:\/\/[^\s'"<>]+/gi;

// Text holding several links keeps one of them, as the clipboard and a drop do: the first supported link,
// else the first link of any site. Text with one link stays as it is, surrounding words and spaces too.
export function oneLinkOf(text) {
  const links = String(text ?? '').match(anyLinkPattern) ?? [];
  if (links.length < 2) return text;
  return findSupportedLink(text) ?? links[0];
}

// yt-dlp ends many of its errors with advice to file a bug report and update; it says nothing about the
// failure and is no use to the user. Its leading "; " goes with it; the sentence before it keeps its stop.
const reportAdvicePattern = /(?:;\s*|[ \t]+)?please report this issue on\s+https:\/\/github\.com\/yt-dlp\/[^\n]*?yt-dlp\s+-U/gi;

export function withoutReportAdvice(text) {
  return String(text).replace(reportAdvicePattern, '');
}

const soopHostPattern = new RegExp(escapeRegExp(soopInternationalHost), 'gi');

export function normalizeUrl(text) {
  return String(text ?? '').trim().replace(soopHostPattern, soopKoreanHost);
}

const pad2 = (n) => String(n).padStart(2, '0');

export function formatDuration(seconds) {
  if (!seconds) return '-';
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = Math.floor(seconds % 60);
  return h > 0 ? `${h}:${pad2(m)}:${pad2(s)}` : `${m}:${pad2(s)}`;
}

export function formatViews(n) {
  if (!n) return '-';
  if (n >= 100_000_000) return `${(n / 100_000_000).toFixed(1)}억회`;
  if (n >= 10_000) return `${(n / 10_000).toFixed(1)}만회`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}천회`;
  return `${n}회`;
}

export function heightClass(h) {
  if (!h) return '-';
  if (h >= 4320) return '8K';
  if (h >= 2160) return '4K';
  if (h >= 1440) return 'QHD';
  if (h >= 1080) return 'FHD';
  if (h >= 720) return 'HD';
  return `${h}p`;
}

export function videoMaxLabel(info) {
  const h = info?.max_height || 0;
  if (!h) return '-';
  const fps = info.max_fps >= 50 ? String(Math.round(info.max_fps)) : '';
  const codec = info.max_vcodec ? ` ${info.max_vcodec}` : '';
  return `${heightClass(h)} (${h}p${fps})${codec}`;
}

export function audioMaxLabel(info) {
  const abr = info?.max_abr || 0;
  if (!abr) return '-';
  const codec = info.max_acodec ? ` ${info.max_acodec}` : '';
  return `${Math.round(abr)} kbps${codec}`;
}

export function qualityLabel(quality) {
  if (quality === 'best') return '최고';
  if (quality === '2160') return '4K';
  return `${quality}p`;
}

export function buildFormatLabel(kind, quality, shorts) {
  switch (kind) {
    case 'mp3': return '🎵 MP3';
    case 'webm': return '🌐 WebM';
    case 'gif': return '🎞 GIF';
    case 'shorts': return `✨ 쇼츠 ${shorts.count}개 × ${shorts.duration}초`;
    case 'premiere': return `✂️ Premiere ProRes ${qualityLabel(quality)}`;
    default: return `🎬 MP4 ${qualityLabel(quality)}`;
  }
}

export function buildFormatId(kind, quality) {
  if (kind === 'mp3' || kind === 'webm' || kind === 'gif') return kind;
  if (kind === 'premiere') return `premiere-${quality}`;
  return `mp4-${quality}`;
}

const sectionPattern = /^(\d+):(\d+):(\d+)-(\d+):(\d+):(\d+)$/;

export function parseSection(text) {
  const m = sectionPattern.exec(text || '');
  return m ? m.slice(1).map(Number) : [0, 0, 0, 0, 0, 0];
}

export function formatSection(parts) {
  if (parts.every((n) => !n)) return '';
  const [a, b] = [parts.slice(0, 3), parts.slice(3, 6)].map((p) => p.map(pad2).join(':'));
  return `${a}-${b}`;
}

// The number a two-digit field holds after an edit turned its text `shown` into `edited`. Typed digits enter
// from the right wherever the caret stood: a click into a field that selected its text on focus may leave
// the caret between its two zeros, and a digit landing there would read as ten times itself. What the edit
// replaced (a selection) is gone; deleting works as it reads. The last two digits count.
export function twoDigitEdit(shown, edited) {
  let head = 0;
  while (head < shown.length && head < edited.length && shown[head] === edited[head]) head += 1;
  let tail = 0;
  while (
    tail < shown.length - head && tail < edited.length - head
    && shown[shown.length - 1 - tail] === edited[edited.length - 1 - tail]
  ) tail += 1;
  const typed = edited.slice(head, edited.length - tail);
  const kept = shown.slice(0, head) + shown.slice(shown.length - tail);
  const digits = (kept + typed).replace(/\D/g, '').slice(-2);
  return digits ? Number(digits) : 0;
}

// Computed from the clock at rendering time; it advances only when the page renders again. A time that is
// not a number (a damaged stored entry) has no text.
export function relativeTime(completedAt, now = Date.now()) {
  if (!Number.isFinite(completedAt)) return '';
  const s = Math.floor((now - completedAt) / 1000);
  if (s < 60) return '방금';
  if (s < 3_600) return `${Math.floor(s / 60)}분 전`;
  if (s < 86_400) return `${Math.floor(s / 3_600)}시간 전`;
  if (s < 604_800) return `${Math.floor(s / 86_400)}일 전`;
  const d = new Date(completedAt);
  return `${d.getMonth() + 1}/${d.getDate()}`;
}

export function shortsEstimateMinutes(shorts) {
  return Math.ceil((shorts.count * shorts.duration) / 30);
}
