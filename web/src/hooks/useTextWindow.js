import { useEffect, useLayoutEffect, useRef } from 'react';
import { createHistory, record, redo, undo } from '../lib/edit_history.js';
import { commonPrefix, commonSuffix, lineAt, lineCount } from '../lib/line_index.js';
import { nearView, windowAtSelection, windowFor } from '../lib/text_window.js';
import { LINE_PX, PAD_PX, revealRow } from './editor_measure.js';

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);

const newlines = (text) => {
  let n = 0;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) n += 1;
  return n;
};

// the rows of lines [from, to)
const rowsIn = (rows, from, to) => {
  let sum = 0;
  for (let i = from; i < to; i += 1) sum += rows[i];
  return sum;
};

// The text area holds lines [first, end) of the editor text `sql`, at the height where
// they stand in the whole text (its padding above and below stands for the rest), so
// its own layout costs what the window costs, whatever the length of the script.
// Edits in it are put back into the whole text; the selection is kept in offsets of the
// whole text; select-all, Ctrl+Home/End and undo work on the whole text.
//
// `index` and `rows` are the line index and wrapped rows of `sql`, `view` the lines
// the mirror draws. `onEdit(text, caret)` gets every edit made in the editor, and
// `editRef` where in the text it was made ({ text, at, removed, inserted }). Returns
// the event handlers for the text area and an object that reads and sets the editor's
// text and selection as a whole: { text(), selection(), select(start, end) }.
export default function useTextWindow({ sql, index, rows, view, areaRef, editRef, onEdit }) {
  const latest = useRef(null);
  latest.current = { sql, index, rows, view, onEdit };
  // `doc`: the text the window was cut from; `start`/`stop`: its offsets there;
  // `value`: what the text area holds; `parkedSel`: the selection while it lies outside.
  const w = useRef({
    doc: null, first: 0, end: 0, start: 0, stop: 0, value: null, parked: false, parkedSel: null,
    history: createHistory(), selBefore: null, pending: null, follow: false, mouseDown: false, composing: false,
  }).current;

  const selLines = (sel) => {
    const { starts } = latest.current.index;
    return { first: lineAt(starts, sel.start), last: lineAt(starts, sel.end) };
  };

  const selection = () => {
    if (w.parked) return w.parkedSel;
    const area = areaRef.current;
    return { start: w.start + area.selectionStart, end: w.start + area.selectionEnd, dir: area.selectionDirection };
  };

  const placePadding = () => {
    const area = areaRef.current;
    const { rows } = latest.current;
    const above = rowsIn(rows, 0, w.first);
    const below = rowsIn(rows, w.end, rows.length);
    const top = `${PAD_PX + above * LINE_PX}px`;
    const bottom = `${PAD_PX + below * LINE_PX}px`;
    if (area.style.paddingTop !== top) area.style.paddingTop = top;
    if (area.style.paddingBottom !== bottom) area.style.paddingBottom = bottom;
  };

  // Gives the text area the window `win` ({ first, end, parked }) of the current text
  // and the selection `sel`, kept aside when the window does not hold it.
  const place = (win, sel) => {
    const area = areaRef.current;
    const { index } = latest.current;
    const { text, starts } = index;
    const start = starts[win.first];
    const stop = win.end < starts.length ? starts[win.end] - 1 : text.length;
    if (w.value === null || start !== w.start || stop !== w.stop) {
      const value = text.slice(start, stop);
      if (area.value !== value) {
        const { scrollTop } = area;
        area.value = value;
        area.scrollTop = scrollTop;
      }
      w.value = value;
    }
    Object.assign(w, { first: win.first, end: win.end, start, stop, parked: win.parked });
    const inside = (at) => Math.min(Math.max(at - start, 0), stop - start);
    if (win.parked) {
      w.parkedSel = sel;
      area.setSelectionRange(0, 0);
    } else {
      w.parkedSel = null;
      area.setSelectionRange(inside(sel.start), inside(sel.end), sel.dir);
    }
    area.classList.toggle('parked', win.parked);
    placePadding();
  };

  const lines = () => lineCount(latest.current.index);

  // Moves the window when the view or the selection left it. `follow`: the browser is
  // about to scroll to the selection (a key acted on it), so it is not kept aside.
  const settle = (follow) => {
    if (w.mouseDown || w.composing || w.doc !== latest.current.sql) return;
    const sel = selection();
    const sl = selLines(sel);
    const { view } = latest.current;
    const seen = follow && !nearView(view, sl) ? { first: sl.first, end: sl.last + 1 } : view;
    const win = windowFor({ lines: lines(), view: seen, sel: sl, current: w });
    if (win.first !== w.first || win.end !== w.end || win.parked !== w.parked) place(win, sel);
  };

  const reveal = (at) => {
    const { rows, index } = latest.current;
    revealRow(areaRef.current, PAD_PX + rowsIn(rows, 0, lineAt(index.starts, at)) * LINE_PX);
  };

  const selectAll = () => place({ first: 0, end: lines(), parked: false }, { start: 0, end: w.doc.length, dir: 'none' });

  // the editor's own undo and redo: the text and selection they give come in as a text
  // put in from elsewhere, with that selection, shown
  const step = (fn) => {
    const next = fn(w.history, w.doc);
    if (!next) return;
    w.history = next.history;
    w.pending = { text: next.text, selection: next.selection };
    latest.current.onEdit(next.text, next.selection.start);
  };

  const selectRange = (sel, shown) => {
    place(windowAtSelection(lines(), selLines(sel)), sel);
    if (shown !== undefined) reveal(shown);
  };

  useLayoutEffect(() => {
    if (sql === w.doc) {
      placePadding();
      settle(w.follow);
      w.follow = false;
      return;
    }
    // a text put in from elsewhere (a loaded file, an accepted completion, the first
    // text) puts the caret at its end, as a text area given a value does
    const { pending } = w;
    w.pending = null;
    const fromHistory = pending && pending.text === sql;
    const sel = fromHistory ? pending.selection : { start: sql.length, end: sql.length, dir: 'none' };
    if (!fromHistory && w.doc !== null) {
      const old = w.doc;
      const p = commonPrefix(old, sql);
      const s = commonSuffix(old, sql, p);
      w.history = record(w.history, {
        at: p, removed: old.slice(p, old.length - s), inserted: sql.slice(p, sql.length - s),
        before: selection(), after: sel, kind: '', time: performance.now(),
      });
    }
    w.doc = sql;
    w.value = null;
    const sl = selLines(sel);
    const seen = fromHistory ? { first: sl.first, end: sl.last + 1 } : view;
    place(windowFor({ lines: lines(), view: seen, sel: sl }), sel);
    if (fromHistory) reveal(sel.end);
  });

  useEffect(() => {
    const area = areaRef.current;
    const beforeInput = (e) => {
      if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
        e.preventDefault();
        step(e.inputType === 'historyUndo' ? undo : redo);
        return;
      }
      w.selBefore = selection();
    };
    const composing = (on) => () => {
      w.composing = on;
      if (!on) settle(true);
    };
    const start = composing(true);
    const end = composing(false);
    // select-all from the text area's own menu selects what it holds; it means the text
    const selectedAll = () => {
      if (!w.parked && area.selectionStart === 0 && area.selectionEnd === area.value.length
          && (w.first > 0 || w.end < lines())) selectAll();
    };
    // the press ends with its release, or with a drag of the selected text, or unseen
    // (released outside the window): a move without a button down says so
    const mouseUp = (e) => {
      if (!w.mouseDown || (e.type === 'mousemove' && e.buttons !== 0)) return;
      w.mouseDown = false;
      settle(false);
    };
    area.addEventListener('beforeinput', beforeInput);
    area.addEventListener('select', selectedAll);
    area.addEventListener('compositionstart', start);
    area.addEventListener('compositionend', end);
    const releases = ['mouseup', 'mousemove', 'dragend', 'blur'];
    for (const type of releases) window.addEventListener(type, mouseUp, true);
    return () => {
      area.removeEventListener('beforeinput', beforeInput);
      area.removeEventListener('select', selectedAll);
      area.removeEventListener('compositionstart', start);
      area.removeEventListener('compositionend', end);
      for (const type of releases) window.removeEventListener(type, mouseUp, true);
    };
    // (what the listeners call reads the latest text and window through refs)
  }, [areaRef]);

  const onInput = (e) => {
    const area = e.target;
    const local = area.value;
    const before = w.value;
    const doc = w.doc.slice(0, w.start) + local + w.doc.slice(w.stop);
    const p = commonPrefix(before, local);
    const s = commonSuffix(before, local, p);
    const after = { start: w.start + area.selectionStart, end: w.start + area.selectionEnd, dir: area.selectionDirection };
    const edit = {
      at: w.start + p, removed: before.slice(p, before.length - s), inserted: local.slice(p, local.length - s),
      before: w.selBefore ?? after, after, kind: e.nativeEvent?.inputType ?? '', time: e.timeStamp,
    };
    w.history = record(w.history, edit);
    editRef.current = { text: doc, at: edit.at, removed: edit.removed.length, inserted: edit.inserted.length };
    w.selBefore = null;
    Object.assign(w, { value: local, stop: w.start + local.length, end: w.first + newlines(local) + 1, doc, follow: true });
    if (w.parked) {
      w.parked = false;
      w.parkedSel = null;
      area.classList.remove('parked');
    }
    latest.current.onEdit(doc, after.start);
  };

  // Keys that act on the whole text rather than on the window. Returns whether the key
  // was taken.
  const onKeyDown = (e) => {
    if (w.parked && !MODIFIER_KEYS.has(e.key)) selectRange(w.parkedSel);
    const mod = (e.ctrlKey || e.metaKey) && !e.altKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if ((key === 'PageDown' || key === 'PageUp') && !mod) {
      // a page key moves the caret by a view, past what the window holds beyond the view
      const { view } = latest.current;
      const sel = selection();
      const sl = selLines(sel);
      const from = nearView(view, sl) ? view : { first: sl.first, end: sl.last + 1 };
      const page = view.end - view.first;
      place(windowFor({ lines: lines(), view: { first: from.first - page, end: from.end + page }, sel: sl }), sel);
      return false;
    }
    if (mod && key === 'z') step(e.shiftKey ? redo : undo);
    else if (mod && key === 'y' && e.ctrlKey && !e.shiftKey) step(redo);
    else if (mod && key === 'a' && !e.shiftKey) selectAll();
    else if ((mod && (key === 'Home' || key === 'End')) || (e.metaKey && (key === 'ArrowUp' || key === 'ArrowDown'))) {
      const to = key === 'Home' || key === 'ArrowUp' ? 0 : w.doc.length;
      const sel = selection();
      const anchor = e.shiftKey ? (sel.dir === 'backward' ? sel.end : sel.start) : to;
      selectRange({ start: Math.min(anchor, to), end: Math.max(anchor, to), dir: to < anchor ? 'backward' : 'forward' }, to);
    } else {
      return false;
    }
    e.preventDefault();
    return true;
  };

  // A press of the mouse places the caret in what is seen, which the window must hold
  // before the browser looks, and a drag from there may select up to a view beyond it
  // (the window shrinks back once the button is let go); a shift-press extends the
  // selection, which it must hold too.
  const onMouseDown = (e) => {
    w.mouseDown = true;
    const { view } = latest.current;
    if (e.shiftKey) {
      const sel = selection();
      const win = windowFor({ lines: lines(), view, sel: selLines(sel), reach: Infinity });
      if (win.first < w.first || win.end > w.end || w.parked) place(win, sel);
      return;
    }
    const page = view.end - view.first;
    if (w.parked || w.first > Math.max(0, view.first - page) || w.end < Math.min(lines(), view.end + page)) {
      const win = windowFor({ lines: lines(), view, sel: { first: view.first, last: view.first }, extra: page });
      const at = latest.current.index.starts[win.first];
      place(win, { start: at, end: at, dir: 'none' });
    }
  };

  const editor = {
    text: () => w.doc,
    selection,
    select: (start, end = start) => {
      const sel = { start, end, dir: 'none' };
      place(windowFor({ lines: lines(), view: latest.current.view, sel: selLines(sel), current: w }), sel);
    },
  };

  return { onInput, onKeyDown, onKeyUp: () => settle(true), onMouseDown, editor };
}
