// Column widths of a result grid from its cell texts, in character cells of the grid's
// monospaced face: the grid draws only the rows near the view, so its columns cannot
// take their widths from the rows drawn (they would change while scrolling).

// East Asian wide and fullwidth characters and emoji take two cells, combining marks none.
const WIDE = [
  [0x1100, 0x115f], [0x2e80, 0x303e], [0x3041, 0x33ff], [0x3400, 0x4dbf], [0x4e00, 0x9fff], [0xa000, 0xa4cf],
  [0xac00, 0xd7a3], [0xf900, 0xfaff], [0xfe30, 0xfe4f], [0xff00, 0xff60], [0xffe0, 0xffe6], [0x1f300, 0x1faff],
  [0x20000, 0x3fffd],
];
const isWide = (code) => WIDE.some(([from, to]) => code >= from && code <= to);
const isCombining = (code) => (code >= 0x300 && code <= 0x36f) || (code >= 0xfe00 && code <= 0xfe0f) || code === 0x200d;

export function textWidth(text) {
  if (/^[\x20-\x7e]*$/.test(text)) return text.length;
  let width = 0;
  for (const c of text) {
    const code = c.codePointAt(0);
    if (!isCombining(code)) width += isWide(code) ? 2 : 1;
  }
  return width;
}

// The widest cell text of each column, in cells; `rows` may be short of a column.
export function columnWidths(columns, rows) {
  const widths = columns.map(() => 0);
  for (const row of rows) {
    for (let c = 0; c < widths.length; c += 1) {
      const text = row[c];
      // no text is wider than twice its length: most need no closer look
      if (text !== undefined && text.length * 2 > widths[c]) widths[c] = Math.max(widths[c], textWidth(String(text)));
    }
  }
  return widths;
}
