import { formatCount, matchesFilter, tableLabel } from '../lib/labels.js';

export default function TableList({ records, filter, selection, onOpen }) {
  return (
    <nav className="table-list">
      {records.filter((r) => matchesFilter(r, filter)).map((r) => {
        const selected = r.schema === selection.schema && r.name === selection.name;
        return (
          <button
            key={`${r.schema}\u0000${r.name}`}
            type="button"
            className={`list-entry${selected ? ' selected' : ''}`}
            title={tableLabel(r)}
            onClick={() => onOpen(r.schema, r.name)}
          >
            <span className="list-label">{tableLabel(r)}</span>
            <span className="list-count">{r.row_count == null ? '?' : formatCount(r.row_count)}</span>
          </button>
        );
      })}
    </nav>
  );
}
