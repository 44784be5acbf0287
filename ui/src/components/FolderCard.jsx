import { memo, useLayoutEffect, useRef } from 'react';

// A path too long for the field shows its end, the folder the user chose, rather than its start; the whole
// path shows on hover. The field is scrolled to its end whenever the path or the field's width changes.
function useEndInView(ref, text) {
  useLayoutEffect(() => {
    const field = ref.current;
    if (!field) return undefined;
    const toEnd = () => {
      field.scrollLeft = field.scrollWidth;
    };
    toEnd();
    if (typeof ResizeObserver !== 'function') return undefined;
    const watcher = new ResizeObserver(toEnd);
    watcher.observe(field);
    return () => watcher.disconnect();
  }, [ref, text]);
}

function FolderCard({ outputDir, onChoose, onOpen }) {
  const field = useRef(null);
  useEndInView(field, outputDir);
  return (
    <section className="card">
      <div className="label">저장폴더</div>
      <div className="row">
        <button type="button" className="btn btn-ghost" onClick={onChoose}>📁 저장위치</button>
        <input
          ref={field} className="input folder-input" readOnly value={outputDir} title={outputDir || undefined}
          placeholder="폴더를 선택해주세요"
        />
        {outputDir && (
          <button type="button" className="btn btn-ghost" title="다운로드 폴더 열기" onClick={onOpen}>📂 저장폴더</button>
        )}
      </div>
    </section>
  );
}

// Drawn again only when its own props change: not on every progress event of a running job.
export default memo(FolderCard);
