// Whether the maker's announcement is shown, tested once when the answer arrives.

// A date that cannot be read sets no bound.
function readDate(text) {
  if (!text) return null;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : t;
}

export function announcementToShow(answer, dismissedIds, now = Date.now()) {
  if (!answer || !answer.id) return null;
  const from = readDate(answer.show_from);
  if (from != null && from > now) return null;
  const until = readDate(answer.show_until);
  if (until != null && until < now) return null;
  // An unreadable stored list (null) shows nothing.
  if (!dismissedIds || dismissedIds.includes(answer.id)) return null;
  return answer;
}
