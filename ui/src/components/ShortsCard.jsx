import { memo } from 'react';
import { shortsEstimateMinutes } from '../format.js';

function Choice({ values, unit, current, onPick }) {
  return (
    <div className="seg">
      {values.map(([value, label]) => (
        <button
          key={value} type="button" className={`seg-btn${value === current ? ' active' : ''}`} onClick={() => onPick(value)}
        >
          {label ?? `${value}${unit}`}
        </button>
      ))}
    </div>
  );
}

function Row({ name, desc, children }) {
  return (
    <div className="adv-row shorts-row">
      <div className="shorts-row-head">
        <b>{name}</b>
        {desc && <span className="adv-desc">{desc}</span>}
      </div>
      {children}
    </div>
  );
}

function ShortsCard({ shorts, info, onChange }) {
  const set = (patch) => onChange({ ...shorts, ...patch });
  return (
    <section className="card">
      <div className="label">
        ✨ 쇼츠 설정 <span className="adv-desc">유튜브 "다시 본 구간" 데이터로 하이라이트 자동 추출</span>
      </div>
      <Row name="생성 개수" desc="한 영상에서 만들 쇼츠 수">
        <Choice values={[1, 3, 5, 7, 10].map((n) => [n])} unit="개" current={shorts.count} onPick={(count) => set({ count })} />
      </Row>
      <Row name="각 쇼츠 길이" desc="하이라이트 지점 기준 좌우">
        <Choice values={[15, 30, 45, 60].map((n) => [n])} unit="초" current={shorts.duration} onPick={(duration) => set({ duration })} />
      </Row>
      <Row
        name="세로 9:16 변환"
        desc={shorts.cropMode === 'center' ? '양옆 잘림 (얼굴 중앙에 있을 때 좋음)' : '원본 유지 + 위아래 블러 배경 (양옆 안 잘림)'}
      >
        <Choice
          values={[['center', '가운데 크롭'], ['blur', '블러 패딩']]} current={shorts.cropMode}
          onPick={(cropMode) => set({ cropMode })}
        />
      </Row>
      {info?.duration > 0 && (
        <div className="shorts-estimate">💾 예상 처리 시간: 약 {shortsEstimateMinutes(shorts)}분 · 추출+변환 포함</div>
      )}
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(ShortsCard);
