import { relativeTime } from '../format.js';

function LibraryEntry({ entry, now, onOpenFolder, onRemove }) {
  const when = relativeTime(entry.completedAt, now);
  return (
    <div className="queue-item">
      {entry.thumbnail && <img className="qthumb" src={entry.thumbnail} alt="" />}
      <div className="qmeta">
        <div className="qtitle">{entry.title}</div>
        <div className="qbadges">
          <span className="qbadge">{entry.formatLabel}</span>
          {when && <span className="qbadge">{when}</span>}
        </div>
      </div>
      <div className="qactions">
        <button type="button" className="btn btn-ghost btn-icon" title="폴더 열기" onClick={() => onOpenFolder(entry.outputDir)}>📂</button>
        <button
          type="button" className="btn btn-ghost btn-icon" title="기록에서 제거"
          onClick={() => onRemove(entry.id, entry.completedAt)}
        >
          ✕
        </button>
      </div>
    </div>
  );
}

export default function LibraryCard({ entries, open, onToggle, onOpenFolder, onRemove, onClear }) {
  const now = Date.now();
  return (
    <section className="card adv-card library-card">
      <button type="button" className="adv-toggle" onClick={onToggle}>
        <span>🗂 라이브러리</span>
        <span className="adv-count">{entries.length}</span>
        <span className={`chevron${open ? ' open' : ''}`}>▼</span>
      </button>
      {open && (
        <div className="adv-body">
          <div className="queue-list">
            {entries.map((entry) => (
              <LibraryEntry
                key={`${entry.id}-${entry.completedAt}`} entry={entry} now={now} onOpenFolder={onOpenFolder} onRemove={onRemove}
              />
            ))}
          </div>
          <div className="library-clear">
            <button type="button" className="btn btn-ghost btn-sm" onClick={onClear}>라이브러리 전체 비우기</button>
          </div>
        </div>
      )}
    </section>
  );
}
