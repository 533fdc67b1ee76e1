import { useState } from 'react';
import MainTabs from './MainTabs.jsx';
import SidebarToggle from './SidebarToggle.jsx';
import BrowsePanel from './BrowsePanel.jsx';
import SchemaPanel from './SchemaPanel.jsx';
import ExportPanel from './ExportPanel.jsx';
import QueryPanel from './QueryPanel.jsx';

export default function MainArea({ selectedTable, mainTab, onTab, sidebar, browse, query }) {
  // Once shown, the Query tab stays in the page, hidden while another tab is shown:
  // coming back to it then costs nothing, however large its result.
  const [queryKept, setQueryKept] = useState(false);
  if (mainTab === 'query' && selectedTable && !queryKept) setQueryKept(true);
  const bar = (
    <div className={`main-bar${selectedTable ? '' : ' bare'}`}>
      <SidebarToggle {...sidebar} />
      {selectedTable && <MainTabs active={mainTab} onTab={onTab} />}
    </div>
  );
  if (!selectedTable) {
    return (
      <main className="main">
        {bar}
        <div className="main-empty">Select a table from the sidebar</div>
      </main>
    );
  }
  const queryHidden = mainTab !== 'query';
  return (
    <main className="main">
      {bar}
      {/* the panels share one place: the kept Query tab lies under the shown one */}
      <div className="panel-stack">
        {queryHidden && (
          <section className="panel">
            {mainTab === 'browse' && <BrowsePanel {...browse} />}
            {mainTab === 'schema' && <SchemaPanel table={selectedTable} />}
            {mainTab === 'export' && (
              <ExportPanel schema={selectedTable.schema} name={selectedTable.name} table={selectedTable} />
            )}
          </section>
        )}
        {queryKept && (
          <section className="panel query-page" aria-hidden={queryHidden || undefined}>
            <QueryPanel {...query} hidden={queryHidden} />
          </section>
        )}
      </div>
    </main>
  );
}
