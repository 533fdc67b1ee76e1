import { copyGrid } from '../lib/copy_grid.js';
import { formatCount, pageRange, tableLabel } from '../lib/labels.js';
import DataGrid from './DataGrid.jsx';

// `browse` names the table and page it holds (see browse_state.js): rows are drawn
// only when they are that table's loaded page.
export default function BrowsePanel({ browse, pageSize, onPage, selectedTable, showToast }) {
  const { schema, name, page, data, error, loading } = browse;
  const title = <span className="panel-title">{tableLabel(selectedTable)}</span>;
  if (schema !== selectedTable.schema || name !== selectedTable.name) return null;
  // A page turn leaves the shown page, and the button pressed, in place until the
  // next page arrives.
  if (!data) {
    if (loading) {
      return (
        <div className="panel-head">
          {title}
          <span className="panel-subtitle" role="status">Loading...</span>
        </div>
      );
    }
    if (!error) return null;
    return (
      <>
        <div className="panel-head">{title}</div>
        <div className="load-error" role="alert">{error}</div>
      </>
    );
  }
  const total = data.total ?? 0;
  const columns = data.columns ?? [];
  const rows = data.rows ?? [];
  const { first, last } = pageRange(page, pageSize, rows.length, total);
  const grid = { columns, rows };
  return (
    <>
      <div className="panel-head">
        {title}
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
      {error ? <div className="load-error" role="alert">{error}</div> : null}
      {/* a new box for each page and table: each starts scrolled to the top left */}
      <div className="grid-box" key={`${schema}\u0000${name}\u0000${page}`} aria-busy={loading}>
        <DataGrid columns={columns} rows={rows} firstRow={first} clip />
      </div>
    </>
  );
}
