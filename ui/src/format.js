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

// Computed from the clock at rendering time; it advances only when the page renders again.
export function relativeTime(completedAt, now = Date.now()) {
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
