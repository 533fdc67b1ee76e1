// GET a JSON reply. Error replies of the API carry an object with "error": they
// are returned like any reply, and the caller decides what an "error" means.
export async function getJson(path) {
  const reply = await fetch(path);
  return reply.json();
}

// A path segment that survives "/", "?", "#" and "%" inside schema and table names.
export const segment = (text) => encodeURIComponent(text);

export const tablePath = (schema, name) => `/api/table/${segment(schema)}/${segment(name)}`;
