// The page's local storage. A storage that cannot be read or written behaves as empty.

function getItem(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storeText(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Nothing to tell the user: the value simply does not persist.
  }
}

export function removeStored(key) {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // As above.
  }
}

export const storeJson = (key, value) => storeText(key, JSON.stringify(value));
export const storeFlag = (key, on) => storeText(key, on ? '1' : '0');

export const readText = (key) => getItem(key) ?? '';
export const readFlag = (key) => getItem(key) === '1';

// Stored keys laid over a copy of the defaults, one level deep; keys the defaults lack stay too.
export function readOverlay(key, defaults) {
  try {
    const stored = JSON.parse(getItem(key));
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) return { ...defaults, ...stored };
  } catch {
    // Falls through to the defaults.
  }
  return { ...defaults };
}

export function readList(key) {
  try {
    const stored = JSON.parse(getItem(key));
    return Array.isArray(stored) ? stored : [];
  } catch {
    return [];
  }
}

// For the dismissed announcements: an unreadable list is told apart from an absent one.
export function readListStrict(key) {
  const raw = getItem(key);
  if (raw == null) return [];
  try {
    const stored = JSON.parse(raw);
    return Array.isArray(stored) ? stored : null;
  } catch {
    return null;
  }
}
