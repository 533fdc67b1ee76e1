const LISTS = ['tables', 'views'];

export default function ListTabs({ active, counts, onList }) {
  return (
    <div className="list-tabs">
      {LISTS.map((list) => (
        <button
          key={list}
          type="button"
          className={`list-tab${list === active ? ' active' : ''}`}
          onClick={() => onList(list)}
        >
          {list} ({counts[list]})
        </button>
      ))}
    </div>
  );
}
