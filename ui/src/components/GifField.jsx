import { useState } from 'react';
import { gifBounds, gifValue } from '../options.js';

// A GIF number field. While it has the focus it shows what is typed, nothing included, so that a value can
// be cleared and typed anew; what is stored is always gifValue of it, and that is what the field shows once
// it is left.
export default function GifField({ label, field, value, step, width, onChange }) {
  const [typed, setTyped] = useState(null);
  const { min, max } = gifBounds[field];
  return (
    <label className="adv-field">
      <span className="adv-field-label">{label}</span>
      <input
        className="input input-sm" type="number" min={min} max={max} step={step} style={{ width }}
        value={typed ?? value}
        onChange={(e) => {
          setTyped(e.target.value);
          onChange(gifValue(field, e.target.value));
        }}
        onBlur={() => setTyped(null)}
      />
    </label>
  );
}
