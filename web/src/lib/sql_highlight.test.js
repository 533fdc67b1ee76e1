import { describe, expect, test } from 'vitest';
import { CODE, IN_COMMENT, IN_STRING, highlightLine, lineEndState, TOKEN_COLORS } from './sql_highlight.js';

// The text's lines, each as [text, kind] tokens, with the state carried from line to line.
function tokenLines(text) {
  let state = CODE;
  return text.split('\n').map((line) => {
    const tokens = highlightLine(line, state).map((s) => [s.text, s.kind]);
    state = lineEndState(line, state);
    return tokens;
  });
}

describe('highlightLine', () => {
  test.each([
    ['select * from t', [['select', 'keyword'], [' ', 'other'], ['*', 'other'], [' ', 'other'],
      ['from', 'keyword'], [' ', 'other'], ['t', 'word']]],
    ['selected select1', [['selected', 'word'], [' ', 'other'], ['select1', 'word']]],
    ['row_number Dense_Rank _tmp', [['row_number', 'keyword'], [' ', 'other'], ['Dense_Rank', 'keyword'],
      [' ', 'other'], ['_tmp', 'word']]],
    ['upsert', [['upsert', 'word']]],
    ["'it''s' x", [["'it''s'", 'string'], [' ', 'other'], ['x', 'word']]],
    ["''", [["''", 'string']]],
    ["'a''", [["'a''", 'string']]],
    ['a<>b', [['a', 'word'], ['<', 'operator'], ['>', 'operator'], ['b', 'word']]],
    ['a<=b', [['a', 'word'], ['<=', 'operator'], ['b', 'word']]],
    ['a||b', [['a', 'word'], ['||', 'operator'], ['b', 'word']]],
    ['!=|==>', [['!=', 'operator'], ['|=', 'operator'], ['=', 'operator'], ['>', 'operator']]],
    ['x--y', [['x', 'word'], ['--y', 'comment']]],
    ["-- it's", [["-- it's", 'comment']]],
    ['/*/ select', [['/*/ select', 'comment']]],
    ['/* a */ /* b', [['/* a */', 'comment'], [' ', 'other'], ['/* b', 'comment']]],
    ['a - b', [['a', 'word'], [' ', 'other'], ['-', 'other'], [' ', 'other'], ['b', 'word']]],
    ['a-', [['a', 'word'], ['-', 'other']]],
    ['1.2.3 .5 1e5', [['1.2.3', 'number'], [' ', 'other'], ['.', 'other'], ['5', 'number'], [' ', 'other'],
      ['1', 'number'], ['e5', 'word']]],
    ['$1', [['$', 'other'], ['1', 'number']]],
    // a dollar-quoted body is one literal, whatever quotes it holds
    ["$$it's$$ x", [["$$it's$$", 'string'], [' ', 'other'], ['x', 'word']]],
    ['$fn$ a $$ b $fn$;', [['$fn$ a $$ b $fn$', 'string'], [';', 'punctuation']]],
    // a dollar sign inside a name opens nothing
    ["a$$b 'c'", [['a', 'word'], ['$', 'other'], ['$', 'other'], ['b', 'word'], [' ', 'other'], ["'c'", 'string']]],
    ['$1$', [['$', 'other'], ['1', 'number'], ['$', 'other']]],
    ['café', [['caf', 'word'], ['é', 'other']]],
    ['"a"b', [['"', 'other'], ['a', 'word'], ['"', 'other'], ['b', 'word']]],
    ['f(a, b);', [['f', 'word'], ['(', 'punctuation'], ['a', 'word'], [',', 'punctuation'], [' ', 'other'],
      ['b', 'word'], [')', 'punctuation'], [';', 'punctuation']]],
    ['', []],
  ])('%j', (line, expected) => {
    expect(tokenLines(line)).toEqual([expected]);
  });

  test.each([
    // a line comment ends at its line feed: the next line is code again
    ['-- note\nSELECT 1', [[['-- note', 'comment']], [['SELECT', 'keyword'], [' ', 'other'], ['1', 'number']]]],
    ['/* a\nb */c', [[['/* a', 'comment']], [['b */', 'comment'], ['c', 'word']]]],
    ['/* a\n\n-- b\n*/ 1', [[['/* a', 'comment']], [], [['-- b', 'comment']], [['*/', 'comment'], [' ', 'other'], ['1', 'number']]]],
    ["a 'abc\nselect 1", [[['a', 'word'], [' ', 'other'], ["'abc", 'string']], [['select 1', 'string']]]],
    ["'a\n''b'' c' d", [[["'a", 'string']], [["''b'' c'", 'string'], [' ', 'other'], ['d', 'word']]]],
    ['$body$\nselect $$\n$body$ 2', [[['$body$', 'string']], [['select $$', 'string']], [['$body$', 'string'], [' ', 'other'], ['2', 'number']]]],
    ["$$\n' /* \n$$ '", [[['$$', 'string']], [["' /* ", 'string']], [['$$', 'string'], [' ', 'other'], ["'", 'string']]]],
  ])('across lines: %j', (text, expected) => {
    expect(tokenLines(text)).toEqual(expected);
  });

  test.each([
    ['select 1', CODE, CODE],
    ["x 'open", CODE, IN_STRING],
    ["still open", IN_STRING, IN_STRING],
    ["closed' now", IN_STRING, CODE],
    ["'' doubled", IN_STRING, IN_STRING],
    ['/* open', CODE, IN_COMMENT],
    ['-- /* not opened', CODE, CODE],
    ['end */ /* again', IN_COMMENT, IN_COMMENT],
    ['$q$ open', CODE, '$q$'],
    ['$$ inside $q$', '$q$', CODE],
    ["'$$' -- ' $$", CODE, CODE],
    ['a$$', CODE, CODE],
    ['', IN_COMMENT, IN_COMMENT],
  ])('%j in %s ends in %s', (line, state, expected) => {
    expect(lineEndState(line, state)).toBe(expected);
  });

  test.each([
    ['SELECT a, b FROM "t" WHERE x <> \'it\'\'s\' -- tail', CODE],
    ["unclosed -- not a comment", IN_STRING],
    ['naïve 😀 emoji\r\t$$ body', CODE],
    ['body $x$ tail', '$x$'],
  ])('joined spans give the line back: %j', (line, state) => {
    expect(highlightLine(line, state).map((s) => s.text).join('')).toBe(line);
  });

  test('each span carries the colour of its kind', () => {
    const spans = highlightLine("SELECT 'x' foo 42 = ( . -- c", CODE);
    for (const span of spans) expect(span.color).toBe(TOKEN_COLORS[span.kind]);
    expect(TOKEN_COLORS).toMatchObject({ keyword: '#7dd3fc', string: '#86efac', comment: '#52525b',
      number: '#fbbf24', operator: '#6ee7b7', punctuation: '#71717a', word: '#d4d4d8', other: '#d4d4d8' });
  });
});
