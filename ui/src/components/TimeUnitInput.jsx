import { useRef } from 'react';
import { twoDigitEdit } from '../format.js';

// A two-digit field: typed digits enter from the right, whatever the caret; the value is capped at the maximum.
// Its whole content is selected when it takes the focus, so that two digits typed are the value. Focused by a
// click, WebKit puts the caret back where the button is released, after the focus selected; the release that
// ends such a click selects again. A later click into the focused field places the caret as usual.
export default function TimeUnitInput({ value, max, onChange }) {
  const shown = String(value).padStart(2, '0');
  const focusedByPress = useRef(false);
  return (
    <input
      className="input time-unit" type="text" inputMode="numeric" value={shown}
      onMouseDown={(e) => { focusedByPress.current = document.activeElement !== e.currentTarget; }}
      onFocus={(e) => e.target.select()}
      onMouseUp={(e) => {
        if (!focusedByPress.current) return;
        focusedByPress.current = false;
        e.preventDefault();
        e.currentTarget.select();
      }}
      onChange={(e) => onChange(Math.min(twoDigitEdit(shown, e.target.value), max))}
    />
  );
}
