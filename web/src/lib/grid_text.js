import { jsonRows } from './json_rows.js';

// The text that Copy TSV / Copy JSON put on the clipboard. TSV is not quoted or
// escaped; in JSON every value stays a string, a missing cell reads "null".
export function copyGridText(grid, kind) {
  const { columns, rows } = grid;
  if (kind === 'json') return jsonRows(columns, rows, (cell) => (cell === undefined ? 'null' : cell));
  return [columns, ...rows].map((cells) => cells.join('\t')).join('\n');
}
