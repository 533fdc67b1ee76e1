// The header row of a grid: "#" over the row numbers, then the column names.
export default function GridHead({ columns }) {
  return (
    <thead>
      <tr>
        <th>#</th>
        {columns.map((c, i) => <th key={i}>{c}</th>)}
      </tr>
    </thead>
  );
}
