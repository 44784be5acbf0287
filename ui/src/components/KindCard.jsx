import { memo } from 'react';
import { formatKinds, qualities } from '../options.js';
import { qualityLabel } from '../format.js';
import GifField from './GifField.jsx';

function KindCardView({ kind, onChange, gif, onAdvancedChange }) {
  const setGif = (key) => (value) => onAdvancedChange((a) => ({ ...a, [key]: value }));
  return (
    <section className="card">
      <div className="label">형식</div>
      <div className="seg">
        {formatKinds.map(([value, label]) => (
          <button
            key={value} type="button" onClick={() => onChange(value)}
            className={`seg-btn${value === 'shorts' ? ' seg-shorts' : ''}${value === kind ? ' active' : ''}`}
          >
            {label}
          </button>
        ))}
      </div>
      {kind === 'premiere' && (
        <p className="kind-note">
          ✂️ 다운로드 후 프리미어 프로가 지원하는 <b>MOV (ProRes 422 HQ)</b>로 자동 변환합니다 — 화질 보존 · 용량 큼. 자막은
          임베드 대신 SRT 파일로 따로 저장돼요.
        </p>
      )}
      {kind === 'gif' && (
        <div className="adv-sub gif-box">
          <GifField label="FPS" field="gifFps" value={gif.gifFps} width={80} onChange={setGif('gifFps')} />
          <GifField label="너비(px)" field="gifWidth" value={gif.gifWidth} step={20} width={100} onChange={setGif('gifWidth')} />
          <div className="adv-desc">💡 구간 자르기와 함께 쓰면 좋아요</div>
        </div>
      )}
    </section>
  );
}

function QualityCardView({ quality, onChange }) {
  return (
    <section className="card">
      <div className="label">화질</div>
      <div className="seg">
        {qualities.map((q) => (
          <button key={q} type="button" className={`seg-btn${q === quality ? ' active' : ''}`} onClick={() => onChange(q)}>
            {qualityLabel(q)}
          </button>
        ))}
      </div>
    </section>
  );
}

// Drawn again only when their own props change: not on every progress event of a running job.
export const KindCard = memo(KindCardView);
export const QualityCard = memo(QualityCardView);
