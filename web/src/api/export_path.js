import { tablePath } from './http.js';

// A limit no table reaches: without a limit the route stops at 5,000 rows, so "All rows"
// asks for every row, also those added since the row count was taken.
export const ALL_ROWS_LIMIT = '18446744073709551615';

// The export route of a table; `firstPage` asks for the first 500 rows only.
export const exportPath = (schema, name, format, firstPage) =>
  `${tablePath(schema, name)}/export/${format}?limit=${firstPage ? 500 : ALL_ROWS_LIMIT}`;
