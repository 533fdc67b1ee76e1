import SidebarHeader from './SidebarHeader.jsx';
import ConnectionBanner from './ConnectionBanner.jsx';
import ListTabs from './ListTabs.jsx';
import TableList from './TableList.jsx';

export default function Sidebar({
  info, connectionError, tables, views, activeList, onList, filter, onFilter, selection, onOpen, onClose,
}) {
  // Escape closes the side bar where it lies over the main area.
  const onKeyDown = (e) => {
    if (e.key === 'Escape') onClose();
  };
  return (
    <aside className="sidebar" id="sidebar" onKeyDown={onKeyDown}>
      <SidebarHeader info={info} />
      <ConnectionBanner error={connectionError} />
      <ListTabs active={activeList} counts={{ tables: tables.length, views: views.length }} onList={onList} />
      <div className="filter-box">
        <input type="text" placeholder="Filter..." value={filter} onChange={(e) => onFilter(e.target.value)} />
      </div>
      <TableList
        records={activeList === 'tables' ? tables : views}
        filter={filter}
        selection={selection}
        onOpen={onOpen}
      />
    </aside>
  );
}
