import { jsonRows } from './json_rows.js';

// Result downloads are written from the cell texts of the query reply, so a text
// "null" reads as NULL and a byte array stays "[Blob]"; the Export tab's files of a
// table are the exact ones.

export function csvCell(text) {
  return /[,"\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

const sqlIdentifier = (name) => `"${name.replaceAll('"', '""')}"`;
const sqlValue = (cell) => (cell === 'null' ? 'NULL' : `'${String(cell).replaceAll("'", "''")}'`);

function csvText({ columns, rows }) {
  return [columns, ...rows].map((cells) => cells.map(csvCell).join(',')).join('\n');
}

function jsonText({ columns, rows }) {
  return jsonRows(columns, rows, (cell) => (cell === 'null' || cell === undefined ? null : cell));
}

function sqlText({ columns, rows }) {
  const names = columns.map(sqlIdentifier).join(', ');
  return rows
    .map((row) => `INSERT INTO result (${names}) VALUES (${row.map(sqlValue).join(', ')});`)
    .join('\n');
}

const FORMATS = {
  csv: { write: csvText, type: 'text/csv' },
  json: { write: jsonText, type: 'application/json' },
  sql: { write: sqlText, type: 'text/plain' },
};

// The file that a result set's download button saves.
export function resultFile(result, format) {
  const { write, type } = FORMATS[format];
  return { text: write(result), type, fileName: `query_result.${format}` };
}
