export default function AnnouncementModal({ announcement: a, onDismiss, onOpenLink }) {
  return (
    <div className="modal-overlay" onClick={onDismiss}>
      <div className="modal-card" style={a.accent ? { borderColor: a.accent } : undefined} onClick={(e) => e.stopPropagation()}>
        <button type="button" className="modal-close" title="닫기 (다시 표시 안 함)" onClick={onDismiss}>✕</button>
        {a.image_url && <img className="modal-image" src={a.image_url} alt="" />}
        <h2 className="modal-title">{a.title}</h2>
        {a.body && <p className="modal-body">{a.body}</p>}
        {a.link_url && (
          <div className="modal-actions">
            <button type="button" className="btn btn-download" onClick={onOpenLink}>{a.button_text || '자세히 보기'}</button>
          </div>
        )}
      </div>
    </div>
  );
}
