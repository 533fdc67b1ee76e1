// Which rows of a tall grid to draw: those in the view and a view's height more on each
// side. The drawn rows are kept while the view stays within them, so a scroll of a few
// rows draws nothing and a fast one has rows ready on either side.
//
// `top` is the scroll offset from the first row's top, `height` the view's height and
// `pitch` the height of a row; `drawn` is what is drawn now ({ start, end }, end
// excluded), or null. Returns `drawn` itself when it still covers the view.
export function rowWindow({ top, height, pitch, count, drawn }) {
  const first = Math.min(Math.max(Math.floor(top / pitch), 0), count);
  const page = Math.ceil(height / pitch) + 1;
  const last = Math.min(count, first + page);
  if (drawn && drawn.start <= first && last <= drawn.end) return drawn;
  return { start: Math.max(0, first - page), end: Math.min(count, last + page) };
}
