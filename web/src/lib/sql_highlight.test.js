import { describe, expect, test } from 'vitest';
import { sqlHighlight, TOKEN_COLORS } from './sql_highlight.js';

const tokens = (text) => sqlHighlight(text).map((s) => [s.text, s.kind]);

describe('sqlHighlight', () => {
  test.each([
    ['select * from t', [['select', 'keyword'], [' ', 'other'], ['*', 'other'], [' ', 'other'],
      ['from', 'keyword'], [' ', 'other'], ['t', 'word']]],
    ['selected select1', [['selected', 'word'], [' ', 'other'], ['select1', 'word']]],
    ['row_number Dense_Rank _tmp', [['row_number', 'keyword'], [' ', 'other'], ['Dense_Rank', 'keyword'],
      [' ', 'other'], ['_tmp', 'word']]],
    ['upsert', [['upsert', 'word']]],
    ["'it''s' x", [["'it''s'", 'string'], [' ', 'other'], ['x', 'word']]],
    ["a 'abc\nselect 1", [['a', 'word'], [' ', 'other'], ["'abc\nselect 1", 'string']]],
    ["''", [["''", 'string']]],
    ['a<>b', [['a', 'word'], ['<', 'operator'], ['>', 'operator'], ['b', 'word']]],
    ['a<=b', [['a', 'word'], ['<=', 'operator'], ['b', 'word']]],
    ['a||b', [['a', 'word'], ['||', 'operator'], ['b', 'word']]],
    ['!=|==>', [['!=', 'operator'], ['|=', 'operator'], ['=', 'operator'], ['>', 'operator']]],
    ['x--y', [['x', 'word'], ['--y', 'comment']]],
    // A line comment ends at its line feed: the next line is code again.
    ['-- note\nSELECT 1', [['-- note', 'comment'], ['\n', 'other'], ['SELECT', 'keyword'], [' ', 'other'],
      ['1', 'number']]],
    ['a--\n--b', [['a', 'word'], ['--', 'comment'], ['\n', 'other'], ['--b', 'comment']]],
    ['/* a\nb */c', [['/* a\nb */', 'comment'], ['c', 'word']]],
    ['/*/ select', [['/*/ select', 'comment']]],
    ['/* a */ /* b', [['/* a */', 'comment'], [' ', 'other'], ['/* b', 'comment']]],
    ['a - b', [['a', 'word'], [' ', 'other'], ['-', 'other'], [' ', 'other'], ['b', 'word']]],
    ['a-', [['a', 'word'], ['-', 'other']]],
    ['1.2.3 .5 1e5', [['1.2.3', 'number'], [' ', 'other'], ['.', 'other'], ['5', 'number'], [' ', 'other'],
      ['1', 'number'], ['e5', 'word']]],
    ['$1', [['$', 'other'], ['1', 'number']]],
    ['café', [['caf', 'word'], ['é', 'other']]],
    ['"a"b', [['"', 'other'], ['a', 'word'], ['"', 'other'], ['b', 'word']]],
    ['f(a, b);', [['f', 'word'], ['(', 'punctuation'], ['a', 'word'], [',', 'punctuation'], [' ', 'other'],
      ['b', 'word'], [')', 'punctuation'], [';', 'punctuation']]],
    ['', []],
  ])('%j', (text, expected) => {
    expect(tokens(text)).toEqual(expected);
  });

  test.each([
    'SELECT a, b FROM "t" WHERE x <> \'it\'\'s\' -- tail\nAND y >= 1.5 /* c */ || z;',
    "'unclosed\n-- not a comment",
    '/* open\n-- x\n',
    'naïve 😀 emoji\r\n\t$$ body $$',
  ])('joined spans give the text back: %j', (text) => {
    expect(sqlHighlight(text).map((s) => s.text).join('')).toBe(text);
  });

  test('each span carries the colour of its kind', () => {
    const spans = sqlHighlight("SELECT 'x' -- c\nfoo 42 = ( .");
    for (const span of spans) expect(span.color).toBe(TOKEN_COLORS[span.kind]);
    expect(TOKEN_COLORS).toMatchObject({ keyword: '#7dd3fc', string: '#86efac', comment: '#52525b',
      number: '#fbbf24', operator: '#6ee7b7', punctuation: '#71717a', word: '#d4d4d8', other: '#d4d4d8' });
  });
});
