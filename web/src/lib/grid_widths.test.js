import { describe, expect, test } from 'vitest';
import { columnWidths, textWidth } from './grid_widths.js';

describe('textWidth', () => {
  test.each([
    ['', 0],
    ['row 100000', 10],
    ['naïve', 5],
    ['e\u0301', 1],
    ['日本語', 6],
    ['ｶﾅ', 2],
    ['a😀b', 4],
    ['tab\there', 8],
  ])('%j is %i cells', (text, width) => {
    expect(textWidth(text)).toBe(width);
  });
});

describe('columnWidths', () => {
  test('the widest text of each column, wherever its row is', () => {
    const rows = [['1', 'a', 'null'], ['22', '日本', 'x'], ['333', 'abcde', 'y'], ['4', '😀😀😀']];
    expect(columnWidths(['n', 'text', 'note'], rows)).toEqual([3, 6, 4]);
  });

  test('a short wide text after a longer narrow one still counts', () => {
    expect(columnWidths(['c'], [['abcd'], ['日日日']])).toEqual([6]);
  });

  test('no rows: nothing wide', () => {
    expect(columnWidths(['a', 'b'], [])).toEqual([0, 0]);
  });
});
