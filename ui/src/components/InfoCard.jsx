import { memo } from 'react';
import { audioMaxLabel, formatDuration, formatViews, videoMaxLabel } from '../format.js';

function InfoCard({ info }) {
  return (
    <section className="card">
      <div className="label">영상정보</div>
      <div className="preview">
        {info.thumbnail && <img className="thumb" src={info.thumbnail} alt="" />}
        <div className="meta">
          <h2 className="title">{info.title}</h2>
          <div className="sub">
            <span>👤 {info.uploader || '-'}</span>
            <span>⏱ {formatDuration(info.duration)}</span>
            <span>👁 {formatViews(info.view_count)}</span>
          </div>
          <div className="quality-tags">
            {info.is_live && <span className="qtag live">🔴 LIVE</span>}
            {info.chapter_count > 0 && <span className="qtag chapter">📑 챕터 {info.chapter_count}개</span>}
            <span className="qtag video">🎬 최대 {videoMaxLabel(info)}</span>
            <span className="qtag audio">🎵 최대 {audioMaxLabel(info)}</span>
          </div>
        </div>
      </div>
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(InfoCard);
