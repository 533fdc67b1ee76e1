// The terminal editor's keyword table minus "UPSERT", in the same order: the order
// is the order in which keyword completions are offered.
export const SQL_KEYWORDS = [
  'SELECT', 'FROM', 'WHERE', 'INSERT', 'INTO', 'VALUES', 'UPDATE', 'SET', 'DELETE', 'CREATE',
  'TABLE', 'DROP', 'ALTER', 'ADD', 'COLUMN', 'INDEX', 'VIEW', 'TRIGGER', 'JOIN', 'LEFT',
  'RIGHT', 'INNER', 'OUTER', 'CROSS', 'ON', 'AS', 'AND', 'OR', 'NOT', 'NULL',
  'IS', 'IN', 'BETWEEN', 'LIKE', 'ORDER', 'BY', 'GROUP', 'HAVING', 'LIMIT', 'OFFSET',
  'UNION', 'ALL', 'DISTINCT', 'CASE', 'WHEN', 'THEN', 'ELSE', 'END', 'EXISTS', 'PRIMARY',
  'KEY', 'FOREIGN', 'REFERENCES', 'DEFAULT', 'CHECK', 'UNIQUE', 'IF', 'BEGIN', 'COMMIT', 'ROLLBACK',
  'TRANSACTION', 'WITH', 'RECURSIVE', 'OVER', 'PARTITION', 'ROW_NUMBER', 'RANK', 'DENSE_RANK', 'COUNT', 'SUM',
  'AVG', 'MIN', 'MAX', 'COALESCE', 'CAST', 'EXPLAIN', 'ANALYZE', 'VACUUM', 'REINDEX', 'RETURNING',
  'CONFLICT', 'NOTHING', 'BOOLEAN', 'INTEGER', 'BIGINT', 'SERIAL', 'BIGSERIAL', 'TIMESTAMP', 'INTERVAL',
  'JSONB', 'ARRAY', 'UUID', 'TRUE', 'FALSE', 'TYPE', 'ENUM', 'SEQUENCE', 'SCHEMA', 'DATABASE',
];

export const KEYWORD_SET = new Set(SQL_KEYWORDS);
