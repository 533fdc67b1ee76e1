import { copyGrid } from '../lib/copy_grid.js';
import { formatCount, pageRange, tableLabel } from '../lib/labels.js';
import DataGrid from './DataGrid.jsx';

export default function BrowsePanel({ data, loading, page, pageSize, onPage, selectedTable, showToast }) {
  if (!data) return loading ? <div className="muted">Loading...</div> : null;
  const total = data.total ?? 0;
  const columns = data.columns ?? [];
  const rows = data.rows ?? [];
  const { first, last } = pageRange(page, pageSize, rows.length, total);
  const grid = { columns, rows };
  return (
    <>
      <div className="panel-head">
        <span className="panel-title">{tableLabel(selectedTable)}</span>
        <span className="panel-subtitle">
          {first}–{last} of {formatCount(total)} rows · {columns.length} cols
        </span>
        <div className="panel-actions">
          <button type="button" className="btn paging" disabled={page <= 0} onClick={() => onPage(page - 1)}>
            ← Prev
          </button>
          <button
            type="button"
            className="btn paging"
            disabled={(page + 1) * pageSize >= total}
            onClick={() => onPage(page + 1)}
          >
            Next →
          </button>
          <button type="button" className="btn" onClick={() => copyGrid(grid, 'tsv', showToast)}>Copy TSV</button>
          <button type="button" className="btn" onClick={() => copyGrid(grid, 'json', showToast)}>Copy JSON</button>
        </div>
      </div>
      <div className="grid-box">
        <DataGrid columns={columns} rows={rows} firstRow={first} clip />
      </div>
    </>
  );
}
