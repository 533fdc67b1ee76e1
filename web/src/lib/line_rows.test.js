import { describe, expect, test } from 'vitest';
import { indexLines, updateLines } from './line_index.js';
import { allRows, linesInRows, rowCounter, updateRows } from './line_rows.js';

// A stand-in for the browser: a line takes one row per 10 characters and records
// what it was asked to measure.
function counter(width = 100, charWidth = 10) {
  const asked = [];
  const count = rowCounter({
    width,
    charWidth,
    measure: (lines) => {
      asked.push(...lines);
      return lines.map((l) => Math.max(1, Math.ceil(l.length / 10)));
    },
  });
  return { count, asked };
}

describe('rowCounter', () => {
  test('plain short lines take one row unmeasured; long lines and others go to the browser', () => {
    const { count, asked } = counter();
    const lines = ['', 'short', '123456789', '1234567890', 'x'.repeat(25), 'tab\there', 'naïve'];
    expect(count(lines)).toEqual([1, 1, 1, 1, 3, 1, 1]);
    expect(asked).toEqual(['1234567890', 'x'.repeat(25), 'tab\there', 'naïve']);
  });

  test('before the width is known every line is one row', () => {
    const { count, asked } = counter(0, 0);
    expect(count(['x'.repeat(500)])).toEqual([1]);
    expect(asked).toEqual([]);
  });
});

describe('updateRows', () => {
  test('follows the index edit by edit, measuring only the edited lines', () => {
    const { count, asked } = counter();
    let index = indexLines(`a\n${'y'.repeat(30)}\nb\n${'z'.repeat(15)}`);
    let rows = allRows(index, count);
    expect(rows).toEqual([1, 3, 1, 2]);
    asked.length = 0;
    for (const text of [`a\n${'y'.repeat(30)}\nb${'w'.repeat(40)}\nc\n${'z'.repeat(15)}`, `${'z'.repeat(15)}`, '']) {
      index = updateLines(index, text);
      rows = updateRows(rows, index, count);
      expect(rows).toEqual(allRows(indexLines(text), counter().count));
    }
    expect(asked).toEqual([`b${'w'.repeat(40)}`, 'z'.repeat(15)]);
  });
});

describe('linesInRows', () => {
  const rows = [1, 3, 1, 2, 1];
  test.each([
    [0, 2, { first: 0, end: 2, firstRow: 0 }],
    [1, 2, { first: 1, end: 2, firstRow: 1 }],
    [3, 5, { first: 1, end: 3, firstRow: 1 }],
    [4, 5, { first: 2, end: 3, firstRow: 4 }],
    [5, 100, { first: 3, end: 5, firstRow: 5 }],
    [8, 100, { first: 5, end: 5, firstRow: 8 }],
  ])('rows %i to %i', (from, to, expected) => {
    expect(linesInRows(rows, from, to)).toEqual({ ...expected, totalRows: 8 });
  });
});
