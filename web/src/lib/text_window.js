// Which lines of the editor text the text area itself holds. A text area lays out and
// shapes all of its text on every key, so a long script is given to it only around
// the part that can be seen (and around the selection, while that is near); the
// mirror draws the rest. Ranges are of lines: { first, end } with `end` exclusive.

// Lines held beyond the drawn ones on either side, so that a held arrow stays inside
// the text area's own text (a page key and a press of the mouse first widen it). Each
// one is laid out and painted again on every key.
export const EXTRA_LINES = 2;
// A selection within this many lines of the view is held along with it; one farther
// away is kept aside ("parked") until a key or a shift-click needs it.
export const REACH_LINES = 400;
// Lines held on either side of the selection itself: Backspace at a line's start and
// Delete at its end reach into the next line.
const CUSHION_LINES = 2;

const clip = (lines, first, end) => ({ first: Math.max(0, first), end: Math.min(lines, Math.max(first + 1, end)) });
const hull = (a, b) => ({ first: Math.min(a.first, b.first), end: Math.max(a.end, b.end) });
const covers = (outer, inner) => outer.first <= inner.first && outer.end >= inner.end;
const size = (r) => r.end - r.first;

export const nearView = (view, sel, reach = REACH_LINES) => sel.last >= view.first - reach && sel.first < view.end + reach;

// `view`: the lines drawn ({ first, end }); `sel`: the lines of the selection
// ({ first, last }, both inclusive); `current`: the window held now, if any. The window
// moves only once the view comes within half the margin of its edge, so scrolling
// rewrites the text area now and then, not on every step.
// Result: { first, end, parked } where `parked` says the selection lies outside.
export function windowFor({ lines, view, sel, current = null, extra = EXTRA_LINES, reach = REACH_LINES }) {
  const near = nearView(view, sel, reach);
  const around = clip(lines, sel.first - CUSHION_LINES, sel.last + 1 + CUSHION_LINES);
  let want = clip(lines, view.first - extra, view.end + extra);
  let need = clip(lines, view.first - extra / 2, view.end + extra / 2);
  if (near) {
    want = hull(want, around);
    need = hull(need, around);
  }
  // kept while it holds what is needed and is not much more than that (a selection of
  // everything, once let go, no longer keeps the whole text in the text area)
  if (current && current.end <= lines && covers(current, need) && size(current) <= size(want) + 2 * extra) {
    return { first: current.first, end: current.end, parked: !near };
  }
  return { ...want, parked: !near };
}

// The window that shows the selection itself, for a key that acts on it (the browser
// then scrolls it into view).
export const windowAtSelection = (lines, sel, extra = EXTRA_LINES) =>
  windowFor({ lines, view: { first: sel.first, end: sel.last + 1 }, sel, extra });
