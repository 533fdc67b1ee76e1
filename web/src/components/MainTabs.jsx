// The hints are labels only: no key is bound to them.
const TABS = [
  ['browse', 'Browse', 'L'],
  ['schema', 'Schema', 'H'],
  ['query', 'Query', ';'],
  ['export', 'Export', 'X'],
];

export default function MainTabs({ active, onTab }) {
  return (
    <div className="main-tabs" role="tablist">
      {TABS.map(([id, label, hint]) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={id === active}
          className={`main-tab${id === active ? ' active' : ''}`}
          onClick={() => onTab(id)}
        >
          {label}
          <span className="tab-hint">[{hint}]</span>
        </button>
      ))}
    </div>
  );
}
