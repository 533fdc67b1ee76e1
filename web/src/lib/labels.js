const grouping = new Intl.NumberFormat();

// Counts shown to the user follow the browser's locale digit grouping.
export const formatCount = (n) => grouping.format(n);

export const tableLabel = (record) =>
  record.schema === 'public' ? record.name : `${record.schema}.${record.name}`;

export const qualifiedName = (record) => `${record.schema}.${record.name}`;

// Filter text against the record's name or schema, ignoring letter case.
export function matchesFilter(record, filter) {
  if (!filter) return true;
  const f = filter.toLowerCase();
  return record.name.toLowerCase().includes(f) || record.schema.toLowerCase().includes(f);
}

// "{first}–{last} of {total} rows · {cols} cols" of a Browse page.
export function pageRange(page, pageSize, rowCount, total) {
  const first = total > 0 ? page * pageSize + 1 : 0;
  const last = page * pageSize + rowCount;
  return { first, last };
}
