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

const isText = (v) => typeof v === 'string';
const isTextOrNone = (v) => v === undefined || isText(v);

// The stored history as the page can show and update it: anything but a record with text id, title and label
// (and text thumbnail and folder, where given) is left out, so no damaged entry can break the page.
export function usableLibraryEntries(stored) {
  return stored.filter((e) => e !== null && typeof e === 'object' && !Array.isArray(e)
    && isText(e.id) && isText(e.title) && isText(e.formatLabel) && isTextOrNone(e.thumbnail) && isTextOrNone(e.outputDir));
}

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
