import { replyErrorText, tablePath } from './http.js';

export const CLIENT_PAGE_SIZE = 500;

// One page of a table: { columns, rows, total, offset, limit }. A reply that is
// not a page (503, 404, 500 with an error object) is thrown as a failed load
// carrying the server's error text.
export async function fetchTableData(schema, name, offset, limit = CLIENT_PAGE_SIZE) {
  const reply = await fetch(`${tablePath(schema, name)}/data?offset=${offset}&limit=${limit}`);
  if (!reply.ok) throw new Error(await replyErrorText(reply));
  const body = await reply.json();
  if (body.error) throw new Error(body.error);
  return body;
}
