import { SQL_KEYWORDS } from './sql_keywords.js';

export const MAX_COMPLETIONS = 20;

const WORD_CHAR = /[A-Za-z0-9_.]/;

// The word being typed: the run of letters, digits, "_" and "." that ends at the caret
// (looked for from the caret back, so a long text costs nothing more).
function wordBefore(text, caret) {
  let start = caret;
  while (start > 0 && WORD_CHAR.test(text[start - 1])) start -= 1;
  return text.slice(start, caret);
}

// `columns` holds one { name: "schema.table", columns: [...] } per table; `caret`
// defaults to the end of the text.
export function suggestCompletions(text, tableNames, viewNames, columns, caret = text.length) {
  if (!text) return [];
  const token = wordBefore(text, caret).toUpperCase();
  if (!token) return [];
  const starts = (candidate) => candidate.toUpperCase().startsWith(token);
  const list = [
    ...SQL_KEYWORDS.filter((k) => k.startsWith(token)),
    ...tableNames.filter(starts),
    ...viewNames.filter(starts),
  ];
  const seen = new Set(list);
  for (const table of columns) {
    for (const column of table.columns) {
      const full = `${table.name}.${column}`;
      if (starts(column) && !seen.has(full)) {
        seen.add(full);
        list.push(full);
      }
    }
  }
  return list.slice(0, MAX_COMPLETIONS);
}

// The chosen completion (the clicked one, else the selected one, else the first) in
// place of the word before the caret: { text, start, caret } where the chosen text
// stands from `start` to the caret just after it; null when nothing is offered. Text
// after the caret is left as it was.
export function acceptCompletion(text, completions, selectedIdx, clicked, caret = text.length) {
  if (completions.length === 0) return null;
  const chosen = clicked ?? completions[selectedIdx >= 0 && selectedIdx < completions.length ? selectedIdx : 0];
  const start = caret - wordBefore(text, caret).length;
  return { text: text.slice(0, start) + chosen + text.slice(caret), start, caret: start + chosen.length };
}
