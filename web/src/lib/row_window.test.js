import { describe, expect, test } from 'vitest';
import { rowWindow } from './row_window.js';

// rows 10 px high in a view of 95 px: ten rows in view at a time, and one part-shown
const at = (top, drawn = null, count = 100000) => rowWindow({ top, height: 95, pitch: 10, count, drawn });

describe('rowWindow', () => {
  test.each([
    ['the top', 0, { start: 0, end: 22 }],
    ['above the first row (the header and bar scrolled by less)', -40, { start: 0, end: 22 }],
    ['the middle', 500000, { start: 49989, end: 50022 }],
    ['a part-shown row', 500005, { start: 49989, end: 50022 }],
    ['the end', 999905, { start: 99979, end: 100000 }],
    ['past the end', 5000000, { start: 99989, end: 100000 }],
  ])('%s', (_, top, expected) => {
    expect(at(top)).toEqual(expected);
  });

  test('what is drawn is kept while the view stays inside it, and moves on once it does not', () => {
    const drawn = at(500000);
    expect(at(500000 + 100, drawn)).toBe(drawn);
    expect(at(500000 - 110, drawn)).toBe(drawn);
    expect(at(500000 + 120, drawn)).toEqual({ start: 50001, end: 50034 });
    expect(at(500000 - 120, drawn)).toEqual({ start: 49977, end: 50010 });
  });

  test('a grid shorter than the view is drawn whole', () => {
    expect(at(0, null, 3)).toEqual({ start: 0, end: 3 });
    expect(at(0, null, 0)).toEqual({ start: 0, end: 0 });
  });
});
