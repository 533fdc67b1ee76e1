import { describe, expect, test } from 'vitest';
import { csvCell, resultFile } from './result_files.js';

describe('csvCell', () => {
  test.each([
    ['plain', 'plain'],
    ['', ''],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['cr\ronly', 'cr\ronly'],
    ['  spaced  ', '  spaced  '],
    ['null', 'null'],
  ])('%j', (text, expected) => {
    expect(csvCell(text)).toBe(expected);
  });
});

const set = {
  columns: ['id', 'a,b', 'say "x"'],
  rows: [['1', 'null', "it's"], ['2', 'x,y', '']],
};

describe('resultFile', () => {
  test.each([
    ['csv', 'text/csv', 'id,"a,b","say ""x"""\n1,null,it\'s\n2,"x,y",'],
    ['json', 'application/json',
      '[\n  {\n    "id": "1",\n    "a,b": null,\n    "say \\"x\\"": "it\'s"\n  },\n'
      + '  {\n    "id": "2",\n    "a,b": "x,y",\n    "say \\"x\\"": ""\n  }\n]'],
    ['sql', 'text/plain',
      'INSERT INTO result ("id", "a,b", "say ""x""") VALUES (\'1\', NULL, \'it\'\'s\');\n'
      + 'INSERT INTO result ("id", "a,b", "say ""x""") VALUES (\'2\', \'x,y\', \'\');'],
  ])('%s', (format, type, text) => {
    expect(resultFile(set, format)).toEqual({ text, type, fileName: `query_result.${format}` });
  });

  test.each([
    ['csv', { columns: [], rows: [] }, ''],
    ['csv', { columns: ['a'], rows: [] }, 'a'],
    ['json', { columns: ['a'], rows: [] }, '[]'],
    ['sql', { columns: ['a'], rows: [] }, ''],
    // only the exact lower-case word is NULL
    ['sql', { columns: ['a'], rows: [['NULL'], ['Null']] },
      "INSERT INTO result (\"a\") VALUES ('NULL');\nINSERT INTO result (\"a\") VALUES ('Null');"],
    ['json', { columns: ['k', 'k'], rows: [['1', '2']] }, '[\n  {\n    "k": "2"\n  }\n]'],
    ['json', { columns: ['x'], rows: [['[Blob]'], ['NULL']] },
      '[\n  {\n    "x": "[Blob]"\n  },\n  {\n    "x": "NULL"\n  }\n]'],
  ])('%s of %j', (format, result, text) => {
    expect(resultFile(result, format).text).toBe(text);
  });
});
