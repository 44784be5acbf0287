import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { isFinished } from '../queue.js';

// Whether any of the element of `ref` is on screen; true where the page cannot tell.
function useInView(ref) {
  const [inView, setInView] = useState(true);
  useEffect(() => {
    if (typeof IntersectionObserver !== 'function' || !ref.current) return undefined;
    const watcher = new IntersectionObserver(([entry]) => setInView(entry.isIntersecting));
    watcher.observe(ref.current);
    return () => watcher.disconnect();
  }, [ref]);
  return inView;
}

// `value` as it was when `hold` last was false.
function useHeld(value, hold) {
  const held = useRef(value);
  if (!hold) held.current = value;
  return held.current;
}

function progressBadges(p) {
  if (!p) return [<span key="s" className="qbadge downloading">⬇ 시작 중...</span>];
  const badges = [];
  if (p.total_parts > 1) {
    badges.push(<span key="p" className="qbadge part">📑 파트 {p.current_part}/{p.total_parts}</span>);
  }
  const percent = Number(p.percent) || 0;
  badges.push(
    p.status === 'downloading'
      ? <span key="s" className="qbadge downloading">⬇ {percent.toFixed(1)}% · {p.speed || '...'}</span>
      : <span key="s" className="qbadge downloading">🔄 {p.message || p.status}</span>,
  );
  return badges;
}

function statusBadges(item, progress) {
  switch (item.status) {
    case 'pending': return [<span key="s" className="qbadge pending">⏸ 대기 중</span>];
    case 'downloading': return progressBadges(progress);
    case 'completed': return [<span key="s" className="qbadge completed">✓ 완료</span>];
    default: return [<span key="s" className="qbadge failed">⚠ 실패</span>];
  }
}

// How long the fill eases to a new width (the stylesheet's transition on .qbar-fill).
const FILL_EASING_MS = 300;

// The fill eases to a report that moves it by a pixel or more. Reports a tenth of a second
// apart mostly move it by less, a step no eye can see, whose easing would still redraw the
// card at display rate for as long as the reports go on; such a step is set at once, or,
// while an easing is under way, when it ends.
function QueueBar({ progress }) {
  const track = useRef(null);
  const last = useRef(null);
  const percent = Number(progress.percent) || 0;
  const part = progress.current_part || 0;
  const now = Date.now();
  const before = last.current;
  // What the fill shows, and until when it eases there; 0 for a width set at once.
  let shown = { percent, easedUntil: now + FILL_EASING_MS };
  if (before !== null && before.part === part && before.width > 0
      && (Math.abs(percent - before.percent) * before.width) / 100 < 1) {
    shown = now < before.shown.easedUntil ? before.shown : { percent, easedUntil: 0 };
  }
  const [, catchUp] = useState(0);
  useLayoutEffect(() => {
    last.current = { part, percent, shown, width: track.current.clientWidth };
  });
  // A step that waited is shown once the easing is over, also if no report follows.
  useEffect(() => {
    if (shown.percent === percent) return undefined;
    const timer = setTimeout(() => catchUp((n) => n + 1), shown.easedUntil - now);
    return () => clearTimeout(timer);
  });
  return (
    <div className="qbar" ref={track}>
      {/* Each part starts a fresh fill instead of sliding back. */}
      <div
        key={part} className="qbar-fill"
        style={{ width: `${shown.percent}%`, transition: shown.easedUntil ? undefined : 'none' }}
      />
    </div>
  );
}

// Out of view, the running row keeps the progress it last showed: the web view would redraw
// the whole window for each report it cannot see. It catches up as it comes into view.
function QueueRow({ item, outOfView, onOpenFolder, onRetry, onCancel, onRemove }) {
  const progress = useHeld(item.progress, outOfView);
  const p = item.status === 'downloading' ? progress : null;
  return (
    <div className={`queue-item q-${item.status}`}>
      {item.info?.thumbnail && <img className="qthumb" src={item.info.thumbnail} alt="" />}
      <div className="qmeta">
        <div className="qtitle">{item.info?.title}</div>
        <div className="qbadges">
          <span className="qbadge">{item.formatLabel}</span>
          {statusBadges(item, progress)}
        </div>
        {p && <QueueBar progress={p} />}
        {item.status === 'failed' && item.error && <div className="qerror">{item.error}</div>}
      </div>
      <div className="qactions">
        {item.status === 'completed' && (
          <button type="button" className="btn btn-ghost btn-icon" title="폴더 열기" onClick={() => onOpenFolder(item.outputDir)}>📂</button>
        )}
        {item.status === 'failed' && (
          <button type="button" className="btn btn-ghost btn-icon" title="재시도" onClick={() => onRetry(item.id)}>🔄</button>
        )}
        {item.status === 'downloading' ? (
          <button type="button" className="btn btn-ghost btn-icon btn-cancel" title="다운로드 취소" onClick={() => onCancel(item.id)}>⏹</button>
        ) : (
          <button type="button" className="btn btn-ghost btn-icon" title="제거" onClick={() => onRemove(item.id)}>✕</button>
        )}
      </div>
    </div>
  );
}

export default function QueueCard({ queue, onClearFinished, ...actions }) {
  const completed = queue.filter((item) => item.status === 'completed').length;
  const anyFinished = queue.some(isFinished);
  const card = useRef(null);
  const inView = useInView(card);
  return (
    <section className="card queue-card" ref={card}>
      <div className="queue-header">
        <div className="label">
          다운로드 큐 <span className="queue-count">{queue.length}</span>
        </div>
        {anyFinished && (
          <button type="button" className="btn btn-ghost btn-sm" onClick={onClearFinished}>완료 항목 비우기</button>
        )}
      </div>
      <div className="queue-list">
        {queue.map((item) => <QueueRow key={item.id} item={item} outOfView={!inView} {...actions} />)}
      </div>
      {completed > 0 && <div className="queue-summary">✓ {completed}개 완료</div>}
    </section>
  );
}
