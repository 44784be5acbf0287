// Pure updates of the download queue and the history; App applies them to the latest state.

export const LIBRARY_LIMIT = 30;

export function newId() {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

export const firstPending = (queue) => queue.find((item) => item.status === 'pending');
export const isDownloading = (item) => item.status === 'downloading';
export const isFinished = (item) => item.status === 'completed' || item.status === 'failed';

export function patchItem(queue, id, patch) {
  return queue.map((item) => (item.id === id ? { ...item, ...patch } : item));
}

// Progress belongs to the one running job; payloads arriving between jobs are dropped.
export function withProgress(queue, progress) {
  if (!queue.some(isDownloading)) return queue;
  return queue.map((item) => (isDownloading(item) ? { ...item, progress } : item));
}

export const finishedProgress = {
  percent: 100, speed: '', eta: '', total_size: '', status: 'finished', message: '완료', current_part: 0, total_parts: 0,
};

export function libraryWith(entries, item, now) {
  const entry = {
    id: item.id,
    title: item.info?.title ?? '',
    thumbnail: item.info?.thumbnail ?? '',
    formatLabel: item.formatLabel,
    outputDir: item.outputDir,
    completedAt: now,
  };
  return [entry, ...entries.filter((e) => e.id !== item.id)].slice(0, LIBRARY_LIMIT);
}

export function libraryWithout(entries, id, completedAt) {
  return entries.filter((e) => !(e.id === id && e.completedAt === completedAt));
}
