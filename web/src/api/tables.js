import { getJson } from './http.js';

// { tables, views } or { error }
export const fetchTables = () => getJson('/api/tables');
