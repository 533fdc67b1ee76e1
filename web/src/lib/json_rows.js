// Writes an array of row objects as JSON with a two-space indent. The members are
// built by hand rather than through a JS object: object keys that look like
// integers would jump to the front, and a column named "__proto__" would vanish.
// A repeated column keeps the place of its first occurrence and its last value.
export function jsonRows(columns, rows, valueOf) {
  if (rows.length === 0) return '[]';
  const objects = rows.map((row) => {
    const members = new Map();
    columns.forEach((column, i) => members.set(column, valueOf(row[i])));
    if (members.size === 0) return '  {}';
    const lines = [...members].map(([k, v]) => `    ${JSON.stringify(k)}: ${JSON.stringify(v)}`);
    return `  {\n${lines.join(',\n')}\n  }`;
  });
  return `[\n${objects.join(',\n')}\n]`;
}
