import { describe, expect, test } from 'vitest';
import { createHistory, record, redo, undo } from './edit_history.js';

const caret = (at) => ({ start: at, end: at, dir: 'none' });

// Applies edits to `text` as the editor does: each one recorded, the text changed.
function typed(text, edits) {
  let history = createHistory();
  let t = text;
  for (const e of edits) {
    history = record(history, { before: caret(e.at), after: caret(e.at + e.inserted.length), time: 0, ...e });
    t = t.slice(0, e.at) + e.inserted + t.slice(e.at + e.removed.length);
  }
  return { history, text: t };
}

const ins = (at, inserted, time = 0) => ({ at, removed: '', inserted, kind: 'insertText', time });
const back = (at, removed, time = 0) => ({ at, removed, inserted: '', kind: 'deleteContentBackward', time });

describe('edit history', () => {
  test.each([
    ['typing without a pause undoes as one', 'ab', [ins(2, 'c'), ins(3, 'd'), ins(4, 'e')], ['ab']],
    ['a pause splits the run', 'ab', [ins(2, 'c', 0), ins(3, 'd', 100), ins(4, 'e', 1200)], ['abcd', 'ab']],
    ['typing elsewhere splits the run', 'ab', [ins(2, 'c'), ins(0, 'd')], ['abc', 'ab']],
    ['Backspace after Backspace undoes as one', 'abcd', [back(3, 'd'), back(2, 'c')], ['abcd']],
    ['typing, then deleting, are two', 'ab', [ins(2, 'c'), back(2, 'c')], ['abc', 'ab']],
    ['a text put in from elsewhere is one', 'ab', [{ at: 0, removed: 'ab', inserted: 'xyz', kind: '' }], ['ab']],
  ])('%s', (_, start, edits, undone) => {
    let { history, text } = typed(start, edits);
    for (const expected of undone) {
      ({ history, text } = undo(history, text));
      expect(text).toBe(expected);
    }
    expect(undo(history, text)).toBeNull();
  });

  test('undo gives the selection before the edit, redo the one after, and the text back', () => {
    const { history, text } = typed('SELECT 1', [ins(8, ';')]);
    const back1 = undo(history, text);
    expect(back1).toMatchObject({ text: 'SELECT 1', selection: caret(8) });
    expect(redo(back1.history, back1.text)).toMatchObject({ text: 'SELECT 1;', selection: caret(9) });
  });

  test('a new edit ends what can be redone', () => {
    const { history, text } = typed('a', [ins(1, 'b')]);
    const { history: h } = undo(history, text);
    const after = record(h, { ...ins(1, 'c'), before: caret(1), after: caret(2) });
    expect(redo(after, 'ac')).toBeNull();
  });

  test('an edit that changes nothing is not kept', () => {
    expect(record(createHistory(), { ...ins(0, ''), before: caret(0), after: caret(0) })).toEqual(createHistory());
  });
});
