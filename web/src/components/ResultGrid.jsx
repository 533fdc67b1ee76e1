import { memo, useLayoutEffect, useMemo, useRef } from 'react';
import { gridRowsHtml } from '../lib/grid_rows.js';
import { columnWidths } from '../lib/grid_widths.js';
import { rowWindow } from '../lib/row_window.js';
import GridHead from './GridHead.jsx';

// Rows drawn before the first measure of a row's height.
const FIRST_ROWS = 60;
// a cell's padding on either side
const PADDING_PX = 24;

// The element that scrolls `el`: the nearest one around it that scrolls vertically.
function scrollerOf(el) {
  for (let p = el.parentElement; p; p = p.parentElement) {
    if (/^(auto|scroll)$/.test(getComputedStyle(p).overflowY)) return p;
  }
  return document.scrollingElement;
}

// A spacer row standing for `count` rows that are not drawn.
const gap = (count, pitch, span) => (count > 0
  ? `<tr class="gap" aria-hidden="true"><td colspan="${span}" style="height:${count * pitch}px"></td></tr>`
  : '');

// The grid of a query result, which may hold a hundred thousand rows: only the rows near
// the view of the element that scrolls it are drawn, between spacers as tall
// as the rows they stand for; every row is the same height (see the style sheet). The
// columns are as wide as their widest text in the whole result, counted in the
// monospaced face's character cells, so they stay put while scrolling.
function ResultGrid({ columns, rows }) {
  const widths = useMemo(() => columnWidths(columns, rows), [columns, rows]);
  const bodyRef = useRef(null);

  useLayoutEffect(() => {
    const body = bodyRef.current;
    const box = scrollerOf(body);
    const span = columns.length + 1;
    let pitch = 0;
    let drawn = null;
    const draw = (range) => {
      drawn = range;
      body.innerHTML = gap(range.start, pitch, span)
        + gridRowsHtml(rows.slice(range.start, range.end), range.start + 1, { muteBlob: false, striped: true })
        + gap(rows.length - range.end, pitch, span);
    };
    // Called on every scroll and resize: draws again only when the view has left the
    // rows drawn, before the frame that shows it is painted.
    const follow = () => {
      if (!pitch) {
        const shown = body.rows;
        if (shown.length < 2) return;
        pitch = (shown[shown.length - 1].getBoundingClientRect().top - shown[0].getBoundingClientRect().top) / (shown.length - 1);
        if (!pitch) return;
        // the spacers drawn before the measure stand for nothing yet
        drawn = null;
      }
      // how far the view's top lies below the first row's
      const top = box.getBoundingClientRect().top + box.clientTop - body.getBoundingClientRect().top;
      const next = rowWindow({ top, height: box.clientHeight, pitch, count: rows.length, drawn });
      if (next !== drawn) draw(next);
    };
    draw({ start: 0, end: Math.min(rows.length, FIRST_ROWS) });
    follow();
    box.addEventListener('scroll', follow, { passive: true });
    const resized = new ResizeObserver(follow);
    resized.observe(box);
    return () => {
      box.removeEventListener('scroll', follow);
      resized.disconnect();
    };
  }, [columns, rows]);

  const numberWidth = String(rows.length).length;
  return (
    <table className="grid windowed">
      <colgroup>
        <col className="number" style={{ width: `calc(${numberWidth}ch + ${PADDING_PX}px)` }} />
        {widths.map((w, i) => <col key={i} className="value" style={{ width: `calc(${w}ch + ${PADDING_PX}px)` }} />)}
      </colgroup>
      <GridHead columns={columns} />
      <tbody ref={bodyRef} />
    </table>
  );
}

export default memo(ResultGrid);
