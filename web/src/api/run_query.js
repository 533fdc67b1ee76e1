// POST the editor text as typed. Resolves to { results } or { error }; a reply
// that is not JSON (the server's plain-text rejections) rejects.
export async function runQuery(sql) {
  const reply = await fetch('/api/query', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ sql }),
  });
  return reply.json();
}
