import { useState } from 'react';
import { fetchExport } from '../api/export_file.js';
import { saveBlob } from '../lib/download.js';
import { formatCount, tableLabel } from '../lib/labels.js';

const CARDS = [
  ['csv', 'CSV', 'Comma-separated values.'],
  ['json', 'JSON', 'Array of objects with column keys.'],
  ['sql', 'SQL', 'INSERT INTO statements.'],
];

export default function ExportPanel({ schema, name, table }) {
  const [firstPage, setFirstPage] = useState(false);
  // { running: format } while an export is fetched, { error: text } after one failed
  const [status, setStatus] = useState({});
  const rows = formatCount(table.row_count ?? 0);

  const exportAs = async (format) => {
    setStatus({ running: format });
    try {
      const { blob, fileName } = await fetchExport(schema, name, format, firstPage);
      saveBlob(blob, fileName);
      setStatus({});
    } catch (e) {
      setStatus({ error: e.message });
    }
  };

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
            disabled={Boolean(status.running)}
            onClick={() => exportAs(format)}
          >
            <div className="export-card-name">{title}</div>
            <div className="export-card-text">{text}</div>
          </button>
        ))}
      </div>
      {status.running && (
        <div className="export-status muted" role="status">Exporting {status.running.toUpperCase()}...</div>
      )}
      {status.error && (
        <div className="load-error export-error" role="alert">Export failed: {status.error}</div>
      )}
    </div>
  );
}
