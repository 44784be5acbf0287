// A two-digit field: every edit keeps the last two digits typed, capped at the maximum.
export default function TimeUnitInput({ value, max, onChange }) {
  return (
    <input
      className="input time-unit" type="text" inputMode="numeric" value={String(value).padStart(2, '0')}
      onFocus={(e) => e.target.select()}
      onChange={(e) => {
        const digits = e.target.value.replace(/\D/g, '').slice(-2);
        onChange(Math.min(digits ? Number(digits) : 0, max));
      }}
    />
  );
}
