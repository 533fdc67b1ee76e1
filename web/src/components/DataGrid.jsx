function cellClass(text) {
  if (text === 'null') return 'value cell-null';
  if (text === '[Blob]') return 'value cell-blob';
  return 'value';
}

// `firstRow` is the number of the first row; `clip` caps cells at 400px (Browse).
// `muteBlob` is off in query results, where "[Blob]" looks like any text.
export default function DataGrid({ columns, rows, firstRow, clip = false, muteBlob = true }) {
  return (
    <table className={`grid${clip ? ' clipped' : ''}`}>
      <thead>
        <tr>
          <th>#</th>
          {columns.map((c, i) => <th key={i}>{c}</th>)}
        </tr>
      </thead>
      <tbody>
        {rows.map((row, r) => (
          <tr key={r}>
            <td className="row-number">{firstRow + r}</td>
            {row.map((cell, i) => (
              <td key={i} className={muteBlob || cell !== '[Blob]' ? cellClass(cell) : 'value'} title={clip ? cell : undefined}>
                {cell}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
