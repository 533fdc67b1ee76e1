import { lineOf } from './line_index.js';

// How many rows each line of the editor takes once wrapped, kept in step with the line
// index so that an edit measures only the lines it touched.

// Printable ASCII in a monospaced face is as wide as its length says; whatever else a
// line holds (tabs, wide or combining characters) is left to the browser to measure.
const PLAIN = /^[\x20-\x7e]*$/;

// `measure(lines)` gives the rows of each line it is handed, as the browser wraps them.
export function rowCounter({ width, charWidth, measure }) {
  return (lines) => {
    const rows = new Array(lines.length).fill(1);
    if (!(width > 0 && charWidth > 0)) return rows;
    const hard = [];
    lines.forEach((line, i) => {
      // one character to spare: the browser adds advances with rounding of its own
      if (!PLAIN.test(line) || (line.length + 1) * charWidth > width) hard.push(i);
    });
    if (hard.length) measure(hard.map((i) => lines[i])).forEach((r, k) => { rows[hard[k]] = r; });
    return rows;
  };
}

const linesIn = (index, from, count) => Array.from({ length: count }, (_, k) => lineOf(index, from + k));

// `rows` for the index before its last change, made to match the index after it.
export function updateRows(rows, index, count) {
  const { from, removed, added } = index.change;
  return rows.slice(0, from).concat(count(linesIn(index, from, added)), rows.slice(from + removed));
}

export const allRows = (index, count) => count(linesIn(index, 0, index.starts.length));

// The lines that cover rows [fromRow, toRow): { first, end } (end exclusive), the row
// the first of them starts on, and the rows of the whole text.
export function linesInRows(rows, fromRow, toRow) {
  let row = 0;
  let i = 0;
  for (; i < rows.length && row + rows[i] <= fromRow; i += 1) row += rows[i];
  const first = i;
  const firstRow = row;
  for (; i < rows.length && row < toRow; i += 1) row += rows[i];
  const end = i;
  for (; i < rows.length; i += 1) row += rows[i];
  return { first, end, firstRow, totalRows: row };
}
