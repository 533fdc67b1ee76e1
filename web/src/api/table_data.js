import { tablePath } from './http.js';

export const CLIENT_PAGE_SIZE = 500;

// One page of a table: { columns, rows, total, offset, limit }. A reply that is
// not a page (503, 404, 500 with an error object) is thrown as a failed load.
export async function fetchTableData(schema, name, offset, limit = CLIENT_PAGE_SIZE) {
  const reply = await fetch(`${tablePath(schema, name)}/data?offset=${offset}&limit=${limit}`);
  const body = await reply.json();
  if (!reply.ok || body.error) throw new Error(body.error || `HTTP ${reply.status}`);
  return body;
}
