// The body rows of a grid as one HTML text. A result of many thousand rows is set as
// one text (the browser's parser builds it far faster than one element at a time)
// and built once per result, not on every redraw around it.
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ESCAPES[c]);

function cellClass(text, muteBlob) {
  if (text === 'null') return 'value cell-null';
  if (text === '[Blob]' && muteBlob) return 'value cell-blob';
  return 'value';
}

// `firstRow` is the number of the first row; `clip` adds the whole text as a tooltip
// (Browse cuts cells at 400px); `muteBlob` is off in query results, where "[Blob]"
// looks like any text; `striped` marks every even-numbered row, for a grid that draws
// only some of its rows (where the rows' places among their siblings say nothing).
export function gridRowsHtml(rows, firstRow, { clip = false, muteBlob = true, striped = false } = {}) {
  const out = [];
  for (let r = 0; r < rows.length; r += 1) {
    const number = firstRow + r;
    out.push(`<tr${striped && number % 2 === 0 ? ' class="even"' : ''}><td class="row-number">${number}</td>`);
    for (const cell of rows[r]) {
      const text = escapeHtml(String(cell));
      out.push(`<td class="${cellClass(cell, muteBlob)}"${clip ? ` title="${text}"` : ''}>${text}</td>`);
    }
    out.push('</tr>');
  }
  return out.join('');
}
