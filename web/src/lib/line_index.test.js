import { describe, expect, test } from 'vitest';
import { asEditorText, indexLines, lineCount, lineOf, updateLines } from './line_index.js';
import { CODE, IN_COMMENT, IN_STRING } from './sql_highlight.js';

const fresh = (text) => {
  const { starts, states } = indexLines(text);
  return { starts, states };
};
const kept = (index) => ({ starts: index.starts, states: index.states });

const BODY = 'SELECT 1;\n'.repeat(3000);

describe('indexLines', () => {
  test('each line starts in the state that the lines above leave open', () => {
    const index = indexLines("a\n/* b\nc */ 'd\ne'\n$f$\n$$\n$f$ -- g\n");
    expect(index.states).toEqual([CODE, CODE, IN_COMMENT, IN_STRING, CODE, '$f$', '$f$', CODE]);
    expect([...Array(lineCount(index)).keys()].map((i) => lineOf(index, i)))
      .toEqual(['a', '/* b', "c */ 'd", "e'", '$f$', '$$', '$f$ -- g', '']);
  });

  test.each([
    ['a comment', '/*\n', IN_COMMENT],
    ['a string', "'\n", IN_STRING],
    ['a dollar-quoted body', '$body$\n', '$body$'],
  ])('%s opened thousands of lines above still holds the last line', (_, opener, state) => {
    const index = indexLines(opener + BODY);
    expect(index.states.at(-1)).toBe(state);
    expect(index.states[1500]).toBe(state);
  });
});

test('a text with CR LF and lone CR line ends gets the line feeds a text area shows', () => {
  expect(asEditorText('a\r\nb\rc\n\r\nd\r')).toBe('a\nb\nc\n\nd\n');
});

describe('updateLines', () => {
  // [before, after]: the index of `after` made from that of `before` must be the one
  // made afresh.
  test.each([
    ['select 1', 'select 12'],
    ['a\nb\nc', 'a\nXb\nc'],
    ['a\nb\nc', 'a\nb\n\nc'],
    ['a\nb\nc', 'ac'],
    ['a\nb\nc', ''],
    ['', 'x\ny'],
    ['a\n\n\nb', 'a\n\nb'],
    ['x\n' + BODY, '/*\n' + BODY],
    ['/*\n' + BODY, 'x\n' + BODY],
    ['/*\n' + BODY + '*/\nSELECT 2', '/*\n' + BODY + '\nSELECT 2'],
    ["a\n'b\nc\nd'\ne", "a\nb\nc\nd'\ne"],
    ['$q$\nx\n$q$\ny', '$q\nx\n$q$\ny'],
    ['$$\nx\n$$\ny', '$$\nx\n$$$\ny'],
    ['ab\ncd\nef', 'ab\nXY\nZ\nef'],
    ['same\ntext', 'same\ntext'],
    ['a\nb', 'a\nb\n'],
    ['a\nb\n', 'a\nb'],
  ])('%j → %j', (before, after) => {
    expect(kept(updateLines(indexLines(before), after))).toEqual(fresh(after));
  });

  test('a run of random edits, found or told, keeps the index the one made afresh', () => {
    const pieces = ['\n', "'", '/*', '*/', '$$', '$t$', '--', 'x', ' ', ';', 'select '];
    let seed = 7;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    let text = 'SELECT 1;\n/* a */\n$t$ b $t$\n';
    let index = indexLines(text);
    // told the range that was replaced, which may be wider than what changed
    let told = index;
    for (let step = 0; step < 400; step += 1) {
      const at = random(text.length + 1);
      const cut = Math.min(text.length - at, random(4));
      const insert = Array.from({ length: random(3) }, () => pieces[random(pieces.length)]).join('');
      text = text.slice(0, at) + insert + text.slice(at + cut);
      index = updateLines(index, text);
      told = updateLines(told, text, { start: at, end: at + cut, text: insert });
      expect(kept(index), `after step ${step}`).toEqual(fresh(text));
      expect(kept(told), `told, after step ${step}`).toEqual(fresh(text));
    }
  });

  test.each([
    ['a key typed in a line', (t) => t.replace('SELECT 1;\nSELECT 1;', 'SELECT 1;\nSELECT 12;'), 1],
    ['a line broken in two', (t) => t.replace('SELECT 1;', 'SELECT\n1;'), 2],
    ['a string opened and closed on one line', (t) => t.replace('SELECT 1;', "SELECT '1';"), 1],
  ])('%s tokenizes only the lines it touched', (_, edit, lines) => {
    const text = BODY;
    const index = updateLines(indexLines(text), edit(text));
    expect(index.change.scanned).toBe(lines);
  });

  test('the edited lines are told apart from those that only moved', () => {
    const index = updateLines(indexLines('a\nb\nc\nd'), 'a\nB\nB2\nc\nd');
    expect(index.change).toMatchObject({ from: 1, removed: 1, added: 2 });
  });
});
