import { toolsFolderLabel } from '../settings.js';

export default function SetupCard({ running, progress, error, onStart }) {
  const percent = Number(progress?.percent) || 0;
  return (
    <section className="card setup-card">
      <h2 className="setup-title">🎬 처음 실행이네요</h2>
      <p className="setup-desc">
        유튜브 다운로드에 필요한 도구를 한 번만 받으면 됩니다. 약 <b>230MB</b>.
      </p>
      <ul className="setup-list">
        <li className="setup-item">
          <span className="setup-bullet">📦</span>
          <b>다운로드 엔진</b>
          <span className="setup-sub"> · 동영상 추출 모듈 · 18 MB · SHA-256 검증</span>
        </li>
        <li className="setup-item">
          <span className="setup-bullet">🎞</span>
          <b>ffmpeg + ffprobe</b>
          <span className="setup-sub"> · 영상 처리 · 210 MB</span>
        </li>
      </ul>
      <div className="setup-meta">
        <div>📍 설치 경로: <code>{toolsFolderLabel()}</code></div>
        <div>🌐 검증된 공식 오픈소스 릴리즈에서만 다운로드</div>
      </div>
      {running && progress && (
        <div className="setup-progress">
          <div className="progress-bar setup-bar">
            {/* A new step gets a fresh fill, so the bar never slides back from the last step's width. */}
            <div key={progress.step} className="progress-fill" style={{ width: `${percent}%` }} />
          </div>
          <div className="progress-info">
            <span className="pct">{percent.toFixed(1)}%</span>
            <span className="status">{progress.message}</span>
          </div>
        </div>
      )}
      {error && <div className="error">⚠ {error}</div>}
      {!running && (
        <button type="button" className="btn btn-download" onClick={onStart}>
          {error ? '↻ 다시 시도' : '⬇ 다운로드 시작'}
        </button>
      )}
      <p className="setup-note">다운로드 시간 약 5~20초 걸립니다</p>
    </section>
  );
}
