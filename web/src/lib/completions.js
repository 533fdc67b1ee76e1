import { SQL_KEYWORDS } from './sql_keywords.js';

export const MAX_COMPLETIONS = 20;

// The word being typed: the trailing run of letters, digits, "_" and ".".
const TRAILING_TOKEN = /[A-Za-z0-9_.]*$/;

// `columns` holds one { name: "schema.table", columns: [...] } per table.
export function suggestCompletions(text, tableNames, viewNames, columns) {
  if (!text) return [];
  const token = text.match(TRAILING_TOKEN)[0].toUpperCase();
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

// The editor text with its trailing word replaced by the chosen completion (the
// clicked one, else the selected one, else the first); null when nothing is offered.
export function acceptCompletion(text, completions, selectedIdx, clicked) {
  if (completions.length === 0) return null;
  const chosen = clicked ?? completions[selectedIdx >= 0 && selectedIdx < completions.length ? selectedIdx : 0];
  return text.replace(TRAILING_TOKEN, '') + chosen;
}
