import { memo } from 'react';
import { copyGrid } from '../lib/copy_grid.js';
import { saveTextFile } from '../lib/download.js';
import { resultFile } from '../lib/result_files.js';
import ResultGrid from './ResultGrid.jsx';

function download(result, format) {
  const { text, type, fileName } = resultFile(result, format);
  saveTextFile(text, type, fileName);
}

// Memoised on its result set: typing in the editor above does not redraw it.
function ResultView({ result, showToast }) {
  const { columns, rows } = result;
  if (columns.length === 0 && rows.length === 0) {
    return <div className="result-done">Script executed successfully.</div>;
  }
  return (
    <div className="result-box">
      <div className="result-bar">
        <span>{rows.length} rows · {columns.length} cols</span>
        <div className="result-actions">
          <button type="button" className="btn-small" onClick={() => copyGrid(result, 'tsv', showToast)}>Copy TSV</button>
          <button type="button" className="btn-small" onClick={() => copyGrid(result, 'json', showToast)}>Copy JSON</button>
          <span className="result-sep" />
          <button type="button" className="btn-small" onClick={() => download(result, 'csv')}>CSV</button>
          <button type="button" className="btn-small" onClick={() => download(result, 'json')}>JSON</button>
          <button type="button" className="btn-small" onClick={() => download(result, 'sql')}>SQL</button>
        </div>
      </div>
      <ResultGrid columns={columns} rows={rows} />
    </div>
  );
}

export default memo(ResultView);
