import { useEffect, useRef } from 'react';
import { wheelMovesWithin } from '../scrolling.js';

const tabStops = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

// A modal pop-up: the page behind it is inert while it is shown (App marks it), the focus moves onto the card
// when it opens and goes back where it was when it closes, Tab and Shift+Tab go round the card's own
// controls, and Escape closes it as "✕" does. A card taller than the window scrolls within it; a wheel over the
// pop-up moves the card's content, and at its ends, or over the dim layer, moves nothing at all rather than
// the page behind.
export default function AnnouncementModal({ announcement: a, onDismiss, onOpenLink }) {
  const overlay = useRef(null);
  const card = useRef(null);
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  useEffect(() => {
    const before = document.activeElement;
    card.current.focus();
    const onKey = (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        dismiss.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const stops = [...card.current.querySelectorAll(tabStops)];
      const at = document.activeElement;
      const inside = card.current.contains(at);
      if (stops.length === 0) {
        e.preventDefault();
        card.current.focus();
      } else if (e.shiftKey && (!inside || at === card.current || at === stops[0])) {
        e.preventDefault();
        stops.at(-1).focus();
      } else if (!e.shiftKey && (!inside || at === stops.at(-1))) {
        e.preventDefault();
        stops[0].focus();
      }
    };
    // Not passive, so that it may refuse the page behind the turn; a pinch or Ctrl+wheel zoom is left alone.
    const onWheel = (e) => {
      if (!e.ctrlKey && !wheelMovesWithin(e.target, overlay.current, e.deltaX, e.deltaY)) e.preventDefault();
    };
    const layer = overlay.current;
    document.addEventListener('keydown', onKey);
    layer.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      document.removeEventListener('keydown', onKey);
      layer.removeEventListener('wheel', onWheel);
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  return (
    <div ref={overlay} className="modal-overlay" onClick={onDismiss}>
      <div
        ref={card} className="modal-card" role="dialog" aria-modal="true" aria-labelledby="announcement-title" tabIndex={-1}
        style={a.accent ? { borderColor: a.accent } : undefined} onClick={(e) => e.stopPropagation()}
      >
        <button type="button" className="modal-close" title="닫기 (다시 표시 안 함)" onClick={onDismiss}>✕</button>
        {a.image_url && <img className="modal-image" src={a.image_url} alt="" />}
        <h2 className="modal-title" id="announcement-title">{a.title}</h2>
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
