import { twoDigitEdit } from '../format.js';

// A two-digit field: typed digits enter from the right, whatever the caret; the value is capped at the maximum.
export default function TimeUnitInput({ value, max, onChange }) {
  const shown = String(value).padStart(2, '0');
  return (
    <input
      className="input time-unit" type="text" inputMode="numeric" value={shown}
      onFocus={(e) => e.target.select()}
      onChange={(e) => onChange(Math.min(twoDigitEdit(shown, e.target.value), max))}
    />
  );
}
