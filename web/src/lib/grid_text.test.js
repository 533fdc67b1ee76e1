import { describe, expect, test } from 'vitest';
import { copyGridText } from './grid_text.js';

describe('copyGridText', () => {
  test.each([
    ['tsv', { columns: ['a', 'b'], rows: [['1', 'x\ty'], ['null', 'line\nfeed']] }, 'a\tb\n1\tx\ty\nnull\tline\nfeed'],
    ['tsv', { columns: [], rows: [] }, ''],
    ['tsv', { columns: ['only'], rows: [] }, 'only'],
    ['json', { columns: ['a'], rows: [] }, '[]'],
    ['json', { columns: ['a', 'b'], rows: [['1', 'null']] }, '[\n  {\n    "a": "1",\n    "b": "null"\n  }\n]'],
    // a repeated name keeps its first place and its last value
    ['json', { columns: ['id', 'x', 'id'], rows: [['1', 'a', '2']] }, '[\n  {\n    "id": "2",\n    "x": "a"\n  }\n]'],
    // a short row reads "null" where it has no cell
    ['json', { columns: ['a', 'b'], rows: [['1']] }, '[\n  {\n    "a": "1",\n    "b": "null"\n  }\n]'],
    // column order holds for names that look like integers, and "__proto__" is a name like any other
    ['json', { columns: ['b', '2', '1', '__proto__'], rows: [['x', 'y', 'z', 'p']] },
      '[\n  {\n    "b": "x",\n    "2": "y",\n    "1": "z",\n    "__proto__": "p"\n  }\n]'],
    ['json', { columns: [], rows: [[], []] }, '[\n  {},\n  {}\n]'],
    ['json', { columns: ['q"'], rows: [['a\\b\n']] }, '[\n  {\n    "q\\"": "a\\\\b\\n"\n  }\n]'],
  ])('%s of %j', (kind, grid, expected) => {
    expect(copyGridText(grid, kind)).toBe(expected);
  });

  test('JSON matches what JSON.stringify writes for plain names', () => {
    const grid = { columns: ['a', 'b'], rows: [['1', '2'], ['3', 'null']] };
    const expected = JSON.stringify([{ a: '1', b: '2' }, { a: '3', b: 'null' }], null, 2);
    expect(copyGridText(grid, 'json')).toBe(expected);
  });
});
