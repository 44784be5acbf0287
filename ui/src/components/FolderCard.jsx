import { memo } from 'react';

function FolderCard({ outputDir, onChoose, onOpen }) {
  return (
    <section className="card">
      <div className="label">저장폴더</div>
      <div className="row">
        <button type="button" className="btn btn-ghost" onClick={onChoose}>📁 저장위치</button>
        <input className="input folder-input" readOnly value={outputDir} placeholder="폴더를 선택해주세요" />
        {outputDir && (
          <button type="button" className="btn btn-ghost" title="다운로드 폴더 열기" onClick={onOpen}>📂 저장폴더</button>
        )}
      </div>
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(FolderCard);
