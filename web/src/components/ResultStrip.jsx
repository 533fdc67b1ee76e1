export default function ResultStrip({ results, selected, onSelect }) {
  return (
    <div className="result-strip">
      {results.map((set, i) => (
        <button
          key={i}
          type="button"
          className={`result-tab${i === selected ? ' active' : ''}`}
          onClick={() => onSelect(i)}
        >
          Result {i + 1}
          <span className="result-dims">{set.rows.length}×{set.columns.length}</span>
        </button>
      ))}
    </div>
  );
}
