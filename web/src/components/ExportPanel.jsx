import { useState } from 'react';
import { exportPath } from '../api/export_path.js';
import { followDownload } from '../lib/download.js';
import { formatCount, tableLabel } from '../lib/labels.js';

const CARDS = [
  ['csv', 'CSV', 'Comma-separated values.'],
  ['json', 'JSON', 'Array of objects with column keys.'],
  ['sql', 'SQL', 'INSERT INTO statements.'],
];

export default function ExportPanel({ schema, name, table }) {
  const [firstPage, setFirstPage] = useState(false);
  const rows = formatCount(table.row_count ?? 0);
  return (
    <div>
      <div className="panel-head">
        <span className="panel-title">{tableLabel(table)}</span>
        <span className="panel-subtitle">{rows} rows</span>
      </div>
      <div className="export-scope">
        <span className="muted">Scope:</span>
        <button type="button" className={`btn scope${firstPage ? '' : ' active'}`} onClick={() => setFirstPage(false)}>
          All rows ({rows})
        </button>
        <button type="button" className={`btn scope${firstPage ? ' active' : ''}`} onClick={() => setFirstPage(true)}>
          First 500 rows
        </button>
      </div>
      <div className="export-cards">
        {CARDS.map(([format, title, text]) => (
          <button
            key={format}
            type="button"
            className="export-card"
            onClick={() => followDownload(exportPath(schema, name, format, firstPage))}
          >
            <div className="export-card-name">{title}</div>
            <div className="export-card-text">{text}</div>
          </button>
        ))}
      </div>
    </div>
  );
}
