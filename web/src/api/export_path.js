import { tablePath } from './http.js';

// The export route of a table; `firstPage` asks for the first 500 rows only.
export const exportPath = (schema, name, format, firstPage) =>
  `${tablePath(schema, name)}/export/${format}${firstPage ? '?limit=500' : ''}`;
