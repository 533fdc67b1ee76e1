import { CODE, lineEndState } from './sql_highlight.js';

// The editor text cut into lines, with the tokenizer state each line starts in, so
// that any line can be coloured on its own. An edit re-scans from the edited line down
// only until a line starts in the state it started in before.
//
// index: { text, starts, states, change } where starts[i] is where line i begins in
// `text` and states[i] the state it begins in; `change` says which lines the last
// update replaced: lines [from, from + removed) of the old text became
// [from, from + added), and `scanned` lines were tokenized to find the states.

// A text as a text area holds it: every CR LF and every lone CR is a line feed there.
export const asEditorText = (text) => text.replace(/\r\n?/g, '\n');

export function indexLines(text) {
  const starts = [0];
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  const states = new Array(starts.length);
  let state = CODE;
  for (let i = 0; i < starts.length; i += 1) {
    states[i] = state;
    state = lineEndState(lineOf({ text, starts }, i), state);
  }
  return { text, starts, states, change: { from: 0, removed: 0, added: starts.length, scanned: starts.length } };
}

export const lineCount = (index) => index.starts.length;

export function lineOf(index, i) {
  const { text, starts } = index;
  return text.slice(starts[i], i + 1 < starts.length ? starts[i + 1] - 1 : text.length);
}

const BLOCK = 1024;

// How many leading characters `a` and `b` share, compared a block at a time.
export function commonPrefix(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i + BLOCK <= n && a.slice(i, i + BLOCK) === b.slice(i, i + BLOCK)) i += BLOCK;
  while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i += 1;
  return i;
}

// How many trailing characters they share, not reaching back past `floor` in either.
export function commonSuffix(a, b, floor) {
  const n = Math.min(a.length, b.length) - floor;
  let k = 0;
  while (k + BLOCK <= n && a.slice(a.length - k - BLOCK, a.length - k) === b.slice(b.length - k - BLOCK, b.length - k)) {
    k += BLOCK;
  }
  while (k < n && a.charCodeAt(a.length - 1 - k) === b.charCodeAt(b.length - 1 - k)) k += 1;
  return k;
}

// The last line that starts at or before `pos`.
export function lineAt(starts, pos) {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= pos) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// `edit`, when given, is { start, end, text }: [start, end) of the old text became its
// `text`, which saves comparing the two whole texts to find it.
export function updateLines(index, text, edit) {
  const old = index.text;
  const told = edit && text.length === old.length - (edit.end - edit.start) + edit.text.length;
  if (!told && text === old) return { ...index, change: { from: 0, removed: 0, added: 0, scanned: 0 } };
  const prefix = told ? edit.start : commonPrefix(old, text);
  const suffix = told ? old.length - edit.end : commonSuffix(old, text, prefix);
  const oldEnd = old.length - suffix;
  const newEnd = text.length - suffix;
  const shift = text.length - old.length;

  // Lines that start at or before the first changed character keep their start and
  // state; those whose line feed lies in the unchanged tail only move.
  const from = lineAt(index.starts, prefix);
  const tail = lineAt(index.starts, oldEnd) + 1;
  const starts = index.starts.slice(0, from + 1);
  for (let at = text.indexOf('\n', prefix); at >= 0 && at < newEnd; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  const added = starts.length - from;
  const removed = tail - from;
  for (let i = tail; i < index.starts.length; i += 1) starts.push(index.starts[i] + shift);

  const change = { from, removed, added, scanned: 0 };
  const next = { text, starts, states: index.states.slice(0, from + 1), change };
  const { states } = next;
  let state = states[from];
  for (let i = from; i + 1 < starts.length; i += 1) {
    state = lineEndState(lineOf(next, i), state);
    change.scanned += 1;
    const oldLine = i + 1 - added + removed;
    if (i + 1 >= from + added && state === index.states[oldLine]) {
      // from here on the text and the states are the old ones
      for (let j = oldLine; j < index.states.length; j += 1) states.push(index.states[j]);
      return next;
    }
    states.push(state);
  }
  return next;
}
