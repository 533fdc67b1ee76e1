import { describe, expect, test } from 'vitest';
import { gridRowsHtml } from './grid_rows.js';

describe('gridRowsHtml', () => {
  test.each([
    ['no rows', [], 1, {}, ''],
    ['numbers count from the first row', [['a'], ['b']], 501, {},
      '<tr><td class="row-number">501</td><td class="value">a</td></tr>'
        + '<tr><td class="row-number">502</td><td class="value">b</td></tr>'],
    ['null and [Blob] are muted', [['null', '[Blob]']], 1, {},
      '<tr><td class="row-number">1</td><td class="value cell-null">null</td><td class="value cell-blob">[Blob]</td></tr>'],
    ['[Blob] looks like any text unless muted', [['null', '[Blob]']], 1, { muteBlob: false },
      '<tr><td class="row-number">1</td><td class="value cell-null">null</td><td class="value">[Blob]</td></tr>'],
    ['striped: the even-numbered rows', [['a'], ['b'], ['c']], 41, { striped: true },
      '<tr><td class="row-number">41</td><td class="value">a</td></tr>'
        + '<tr class="even"><td class="row-number">42</td><td class="value">b</td></tr>'
        + '<tr><td class="row-number">43</td><td class="value">c</td></tr>'],
    ['markup in a cell is text, in the cell and in its tooltip', [['<b>"x" & y</b>']], 0, { clip: true },
      '<tr><td class="row-number">0</td><td class="value" title="&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;">'
        + '&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;</td></tr>'],
  ])('%s', (_, rows, firstRow, options, expected) => {
    expect(gridRowsHtml(rows, firstRow, options)).toBe(expected);
  });
});
