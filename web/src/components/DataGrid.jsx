import { memo, useMemo } from 'react';
import { gridRowsHtml } from '../lib/grid_rows.js';
import GridHead from './GridHead.jsx';

// `firstRow` is the number of the first row; `clip` caps cells at 400px (Browse).
// `muteBlob` is off in query results, where "[Blob]" looks like any text.
// Memoised on its data: a keystroke in the editor or a tab switch around a large
// result does not touch its rows.
function DataGrid({ columns, rows, firstRow, clip = false, muteBlob = true }) {
  const body = useMemo(() => ({ __html: gridRowsHtml(rows, firstRow, { clip, muteBlob }) }),
    [rows, firstRow, clip, muteBlob]);
  return (
    <table className={`grid${clip ? ' clipped' : ''}`}>
      <GridHead columns={columns} />
      <tbody dangerouslySetInnerHTML={body} />
    </table>
  );
}

export default memo(DataGrid);
