import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { indexLines, updateLines } from '../lib/line_index.js';
import { allRows, linesInRows, rowCounter, updateRows } from '../lib/line_rows.js';
import { LINE_PX, PAD_PX, measureRows, textMetrics, visibleBand } from './editor_measure.js';

// Rows drawn around the visible ones, enough for a turn of the wheel (each is laid out
// and painted again on every key).
// The drawn rows stay put until the view comes within half of this of their edge, so
// scrolling redraws now and then.
const MARGIN_ROWS = 8;
// Rows drawn before the editor has measured its view.
const FIRST_ROWS = 64;

const NO_METRICS = { width: 0, charWidth: 0, frame: 2 };

// What the editor's mirror draws and how tall the text area is, for the text `sql`:
// the line index and the rows of each line follow the text edit by edit, and only the
// lines near the visible part of the text area are handed out to be drawn. `editRef`
// may hold the last edit as { before, after, edit } (see updateLines), which spares
// finding it by comparing the texts.
export default function useEditorView(sql, areaRef, measureRef, editRef) {
  const [metrics, setMetrics] = useState(NO_METRICS);
  const [band, setBand] = useState({ from: 0, to: FIRST_ROWS });
  // the last index and rows, which the next text or width only brings up to date
  const model = useRef(null);

  const { index, rows } = useMemo(() => {
    const count = rowCounter({ ...metrics, measure: (lines) => measureRows(measureRef.current, lines, metrics.width) });
    const prev = model.current;
    const told = editRef?.current;
    const edit = prev && told && told.before === prev.index.text && told.after === sql ? told.edit : undefined;
    const next = prev ? updateLines(prev.index, sql, edit) : indexLines(sql);
    model.current = {
      index: next,
      rows: prev && prev.metrics === metrics ? updateRows(prev.rows, next, count) : allRows(next, count),
      metrics,
    };
    return model.current;
  }, [sql, metrics, measureRef, editRef]);

  const shown = linesInRows(rows, band.from, band.to);
  const contentPx = shown.totalRows * LINE_PX;
  const contentRef = useRef(contentPx);
  contentRef.current = contentPx;

  const placeBand = useCallback(() => {
    const area = areaRef.current;
    if (!area) return;
    const { top, bottom } = visibleBand(area, area.clientHeight + 1 < contentRef.current + 2 * PAD_PX);
    const first = Math.floor(top / LINE_PX);
    const last = Math.max(first + 1, Math.ceil(bottom / LINE_PX));
    const from = Math.max(0, first - MARGIN_ROWS);
    const to = last + MARGIN_ROWS;
    setBand((b) => {
      const holds = b.from <= Math.max(0, first - MARGIN_ROWS / 2) && b.to >= last + MARGIN_ROWS / 2;
      return holds && b.to - b.from <= to - from + MARGIN_ROWS ? b : { from, to };
    });
  }, [areaRef]);

  const placeMetrics = useCallback((fresh) => {
    const area = areaRef.current;
    const box = measureRef.current;
    if (!area || !box) return;
    const m = { ...textMetrics(area, box), frame: area.offsetHeight - area.clientHeight };
    setMetrics((old) => (!fresh && old.width === m.width && old.charWidth === m.charWidth && old.frame === m.frame
      ? old : m));
  }, [areaRef, measureRef]);

  useLayoutEffect(() => {
    placeMetrics(false);
    placeBand();
    const area = areaRef.current;
    let width = area.clientWidth;
    // A new width wraps the lines anew; a new height may show other lines.
    const observer = new ResizeObserver(() => flushSync(() => {
      if (area.clientWidth !== width) {
        width = area.clientWidth;
        placeMetrics(false);
      }
      placeBand();
    }));
    observer.observe(area);
    // drawn before the frame that shows the scrolled text; a scroll elsewhere (a result
    // grid) moves nothing here
    const onScroll = (e) => {
      if (e.target === document || e.target === window || e.target.contains?.(area)) flushSync(placeBand);
    };
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    window.addEventListener('resize', onScroll);
    // the editor's face may arrive after the first measure, with other widths
    const onFonts = () => placeMetrics(true);
    document.fonts?.addEventListener('loadingdone', onFonts);
    return () => {
      observer.disconnect();
      document.removeEventListener('scroll', onScroll, { capture: true });
      window.removeEventListener('resize', onScroll);
      document.fonts?.removeEventListener('loadingdone', onFonts);
    };
  }, [areaRef, placeBand, placeMetrics]);

  // As tall as its text, after every change of the text (the user may drag it to
  // another height meanwhile).
  const height = contentPx + 2 * PAD_PX + metrics.frame;
  useLayoutEffect(() => {
    areaRef.current.style.height = `${height}px`;
  }, [sql, height, areaRef]);

  return { index, rows, first: shown.first, end: shown.end, topPx: shown.firstRow * LINE_PX, contentPx, width: metrics.width };
}
