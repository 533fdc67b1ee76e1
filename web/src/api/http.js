// GET a JSON reply. Error replies of the API carry an object with "error": they
// are returned like any reply, and the caller decides what an "error" means.
export async function getJson(path) {
  const reply = await fetch(path);
  return reply.json();
}

// The text of a failed reply: the "error" of the API's error object, else the body
// itself (the server's plain-text rejections), else the status.
export async function replyErrorText(reply) {
  const text = await reply.text();
  try {
    const body = JSON.parse(text);
    if (typeof body?.error === 'string' && body.error) return body.error;
  } catch {
    // not JSON: the text is the message
  }
  return text.trim() || `HTTP ${reply.status}`;
}

// A path segment that survives "/", "?", "#" and "%" inside schema and table names.
export const segment = (text) => encodeURIComponent(text);

export const tablePath = (schema, name) => `/api/table/${segment(schema)}/${segment(name)}`;
