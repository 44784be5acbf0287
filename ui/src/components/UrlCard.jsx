import { memo } from 'react';

const siteChips = [
  ['yt', 'YouTube'], ['soop', 'SOOP'], ['twitch', 'Twitch'], ['tiktok', 'TikTok'], ['instagram', 'Instagram'],
  ['x', 'X'], ['naver', '네이버TV'], ['kakao', '카카오TV'], ['vimeo', 'Vimeo'],
];

function UrlCard({ urlText, loading, onChange }) {
  return (
    <section className="card">
      <div className="label">
        동영상 주소
        {loading && <span className="hint">정보 불러오는 중...</span>}
      </div>
      <input
        className="input url-input" type="text" placeholder="링크를 복사하거나 끌어다 놓으세요"
        value={urlText} onChange={(e) => onChange(e.target.value)} spellCheck={false}
      />
      <div className="supported-sites">
        <span className="ss-label">지원</span>
        {siteChips.map(([cls, name]) => (
          <span key={cls} className={`ss-chip ${cls}`}>
            <i className="dot" />
            {name}
          </span>
        ))}
        <span className="ss-chip more">+1700개</span>
      </div>
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(UrlCard);
