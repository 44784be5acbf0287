import { useEffect, useRef, useState } from 'react';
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
        {p && (
          <div className="qbar">
            {/* Each part starts a fresh fill instead of sliding back. */}
            <div key={p.current_part || 0} className="qbar-fill" style={{ width: `${Number(p.percent) || 0}%` }} />
          </div>
        )}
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
