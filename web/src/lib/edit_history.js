// The editor's own undo and redo. The text area's history cannot be used: the text area
// holds only part of a long script, and is given another part as the view moves, which
// wipes its history each time.
//
// An edit: { at, removed, inserted, before, after, kind, time } where `removed` gave way
// to `inserted` at offset `at` of the whole text, `before` and `after` are the
// selections ({ start, end, dir }) around it, `kind` says how it was made (the input
// event's type, or '' for a text put in from elsewhere) and `time` when, in ms.

// Typing, and deleting one character after another, undo as one run while it goes on
// without a pause of this length.
const RUN_PAUSE_MS = 1000;
const KEPT_EDITS = 500;

export const createHistory = () => ({ undone: [], done: [] });

function joined(last, edit) {
  if (!last || last.kind !== edit.kind || edit.time - last.time >= RUN_PAUSE_MS) return null;
  const end = last.at + last.inserted.length;
  if (edit.kind === 'insertText' && edit.removed === '' && edit.at === end && !/\n/.test(edit.inserted)) {
    return { ...last, inserted: last.inserted + edit.inserted, after: edit.after, time: edit.time };
  }
  if (edit.kind === 'deleteContentBackward' && edit.inserted === '' && last.inserted === ''
      && edit.at + edit.removed.length === last.at) {
    return { ...last, at: edit.at, removed: edit.removed + last.removed, after: edit.after, time: edit.time };
  }
  if (edit.kind === 'deleteContentForward' && edit.inserted === '' && last.inserted === '' && edit.at === last.at) {
    return { ...last, removed: last.removed + edit.removed, after: edit.after, time: edit.time };
  }
  return null;
}

export function record(history, edit) {
  if (edit.removed === '' && edit.inserted === '') return history;
  const { done } = history;
  const run = joined(done.at(-1), edit);
  const kept = run ? [...done.slice(0, -1), run] : [...done, edit];
  return { done: kept.slice(-KEPT_EDITS), undone: [] };
}

const replaced = (text, at, length, by) => text.slice(0, at) + by + text.slice(at + length);

// Each gives { history, text, selection } with the edit taken back or made again, or
// null when there is nothing to take back or make again.
export function undo(history, text) {
  const edit = history.done.at(-1);
  if (!edit) return null;
  return {
    history: { done: history.done.slice(0, -1), undone: [...history.undone, edit] },
    text: replaced(text, edit.at, edit.inserted.length, edit.removed),
    selection: edit.before,
  };
}

export function redo(history, text) {
  const edit = history.undone.at(-1);
  if (!edit) return null;
  return {
    history: { done: [...history.done, edit], undone: history.undone.slice(0, -1) },
    text: replaced(text, edit.at, edit.removed.length, edit.inserted),
    selection: edit.after,
  };
}
