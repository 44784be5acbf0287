import { memo, useId } from 'react';
import { activeAdvancedCount, cookieBrowsers } from '../options.js';
import { formatSection, parseSection } from '../format.js';
import TimeUnitInput from './TimeUnitInput.jsx';

// A label wraps the whole row, so a click anywhere on it flips the checkbox. The checkbox itself is
// kept out of sight but not out of reach: it takes the row's place in the Tab order, flips with Space
// (and Enter, which a checkbox ignores by itself), and is what a screen reader announces, named by the
// row's bold name. The drawn box stands in for it and shows its focus.
function CheckRow({ name, desc, on, onFlip, mini, disabled, style }) {
  const id = useId();
  const flipByEnter = (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    e.currentTarget.click();
  };
  return (
    <label className={`check-row${mini ? ' mini' : ''}`} style={style}>
      <input
        type="checkbox" className="check-input" checked={on} disabled={disabled} onChange={onFlip} onKeyDown={flipByEnter}
        aria-labelledby={`${id}-name`} aria-describedby={desc ? `${id}-desc` : undefined}
      />
      <span className={`check${on ? ' on' : ''}`} aria-hidden="true">{on ? '✓' : ''}</span>
      <span className="check-text">
        <b id={`${id}-name`}>{name}</b>
        {desc && <span className="adv-desc" id={`${id}-desc`}>{desc}</span>}
      </span>
    </label>
  );
}

const sectionMaxima = [23, 59, 59, 23, 59, 59];

function TimeRow({ section, onChange }) {
  const parts = parseSection(section);
  const unit = (i) => (
    <TimeUnitInput
      value={parts[i]} max={sectionMaxima[i]}
      onChange={(n) => onChange(formatSection(parts.map((p, j) => (j === i ? n : p))))}
    />
  );
  const sep = <span className="time-sep">:</span>;
  return (
    <div className="time-row">
      <span className="time-tag">시작</span>
      {unit(0)}{sep}{unit(1)}{sep}{unit(2)}
      <span className="time-tilde">~</span>
      <span className="time-tag">끝</span>
      {unit(3)}{sep}{unit(4)}{sep}{unit(5)}
    </div>
  );
}

function AdvancedCard({ open, onToggle, adv, onChange, kind, isLive }) {
  const count = activeAdvancedCount(adv);
  const set = (patch) => onChange((a) => ({ ...a, ...patch }));
  const flip = (key) => () => onChange((a) => ({ ...a, [key]: !a[key] }));
  const premiere = kind === 'premiere';
  return (
    <section className="card adv-card">
      <button type="button" className="adv-toggle" onClick={onToggle}>
        <span>⚙ 고급 설정</span>
        {count > 0 && <span className="adv-count">{count}개 활성</span>}
        <span className={`chevron${open ? ' open' : ''}`}>▼</span>
      </button>
      {open && (
        <div className="adv-body">
          <div className="adv-row">
            <CheckRow name="자막 다운로드" desc="SRT 파일로 함께 저장 (MP3 제외)" on={adv.subtitlesEnabled} onFlip={flip('subtitlesEnabled')} />
            {adv.subtitlesEnabled && (
              <div className="adv-sub">
                <label className="adv-field">
                  <span className="adv-field-label">언어</span>
                  <input
                    className="input input-sm" placeholder="ko,en,ja" value={adv.subtitleLangs}
                    onChange={(e) => set({ subtitleLangs: e.target.value })}
                  />
                </label>
                <CheckRow mini name="자동 생성 자막 포함 (CC)" on={adv.subtitleAuto} onFlip={flip('subtitleAuto')} />
                <CheckRow mini name="영상 파일에 자막 임베드" on={adv.subtitleEmbed} onFlip={flip('subtitleEmbed')} />
              </div>
            )}
          </div>
          <div className="adv-row">
            <CheckRow name="SponsorBlock" desc="광고/스폰서/인트로/아웃트로 자동 제거" on={adv.sponsorblock} onFlip={flip('sponsorblock')} />
          </div>
          <div className="adv-row">
            {premiere ? (
              <CheckRow
                name="챕터별 분할" desc="Premiere 편집용 형식에서는 쓸 수 없어요 (여러 파일 변환 미지원)" on={false} disabled
                onFlip={() => {}} style={{ opacity: 0.45 }}
              />
            ) : (
              <CheckRow name="챕터별 분할" desc="영상의 챕터마다 별도 파일로 저장" on={adv.splitChapters} onFlip={flip('splitChapters')} />
            )}
          </div>
          <div className="adv-row">
            <CheckRow
              name="구간 자르기" desc="시:분:초 지정 구간만 다운로드 · 시작점은 가장 가까운 키프레임" on={adv.sectionEnabled}
              onFlip={flip('sectionEnabled')}
            />
            {adv.sectionEnabled && <TimeRow section={adv.downloadSection} onChange={(downloadSection) => set({ downloadSection })} />}
          </div>
          {isLive && (
            <div className="adv-row">
              <CheckRow
                name="라이브 처음부터 녹화" desc="현재 시점이 아닌 방송 시작부터 다운로드 (실험적)" on={adv.liveFromStart}
                onFlip={flip('liveFromStart')}
              />
            </div>
          )}
          <div className="adv-row adv-field">
            <span className="adv-field-label">
              <b>속도 제한</b>
              <span className="adv-desc">MB/s · 빈칸이면 무제한</span>
            </span>
            <input
              className="input input-sm" placeholder="예: 5" style={{ width: 100 }} value={adv.rateLimit}
              onChange={(e) => set({ rateLimit: e.target.value })}
            />
          </div>
          <div className="adv-row adv-field">
            <span className="adv-field-label">
              <b>브라우저 쿠키</b>
              <span className="adv-desc">멤버십/연령제한 영상용 (브라우저 닫고 사용 권장)</span>
            </span>
            <select
              className="input input-sm" style={{ width: 140 }} value={adv.cookiesBrowser}
              onChange={(e) => set({ cookiesBrowser: e.target.value })}
            >
              {cookieBrowsers.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
            </select>
          </div>
        </div>
      )}
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(AdvancedCard);
