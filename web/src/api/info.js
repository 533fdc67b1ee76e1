import { getJson } from './http.js';

// { server, database, tableCount, viewCount, error }
export const fetchInfo = () => getJson('/api/info');
