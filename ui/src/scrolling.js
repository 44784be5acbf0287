// Keeping what the user must see on screen: a line shown out of view is scrolled to, and a wheel turned over
// a pop-up moves the pop-up's own content, never the page behind it.

// Whether the element lies wholly inside the window's visible part.
export function wholeInView(el) {
  const box = el.getBoundingClientRect();
  return box.top >= 0 && box.bottom <= document.documentElement.clientHeight;
}

// Scrolls the page only as far as it takes to show the element, and not at all when it is seen already.
export function bringIntoView(el) {
  if (el && !wholeInView(el)) el.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

const scrollable = (overflow) => overflow === 'auto' || overflow === 'scroll';

// Whether a box can still move by (dx, dy): it scrolls on that axis and is not at its end in that direction.
function canScroll(el, dx, dy) {
  const style = getComputedStyle(el);
  if (dy !== 0 && scrollable(style.overflowY)) {
    if (dy < 0 ? el.scrollTop > 0 : el.scrollTop + el.clientHeight < el.scrollHeight - 1) return true;
  }
  if (dx !== 0 && scrollable(style.overflowX)) {
    if (dx < 0 ? el.scrollLeft > 0 : el.scrollLeft + el.clientWidth < el.scrollWidth - 1) return true;
  }
  return false;
}

// Whether a wheel turned over `target` moves some box from `target` up to `boundary` (inclusive).
export function wheelMovesWithin(target, boundary, dx, dy) {
  for (let el = target; el instanceof Element; el = el.parentElement) {
    if (canScroll(el, dx, dy)) return true;
    if (el === boundary) break;
  }
  return false;
}
