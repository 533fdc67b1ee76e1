import { formatCount, tableLabel } from '../lib/labels.js';

export default function SchemaPanel({ table }) {
  const columns = table.columns ?? [];
  return (
    <div>
      <div className="panel-head">
        <span className="panel-title">{tableLabel(table)}</span>
        <span className="panel-subtitle">
          {columns.length} columns · {formatCount(table.row_count ?? 0)} rows
        </span>
      </div>
      {table.sql
        ? <pre className="schema-sql">{table.sql}</pre>
        : <div className="schema-missing">(schema definition not available)</div>}
      <div className="chips-heading">Columns</div>
      <div className="chips">
        {columns.map((c, i) => <span key={i} className="chip">{c}</span>)}
      </div>
    </div>
  );
}
