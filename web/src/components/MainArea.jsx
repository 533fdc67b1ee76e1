import MainTabs from './MainTabs.jsx';
import BrowsePanel from './BrowsePanel.jsx';
import SchemaPanel from './SchemaPanel.jsx';
import ExportPanel from './ExportPanel.jsx';
import QueryPanel from './QueryPanel.jsx';

export default function MainArea({ selectedTable, mainTab, onTab, browse, query }) {
  if (!selectedTable) {
    return (
      <main className="main">
        <div className="main-empty">Select a table from the sidebar</div>
      </main>
    );
  }
  return (
    <main className="main">
      <MainTabs active={mainTab} onTab={onTab} />
      <section className="panel">
        {mainTab === 'browse' && <BrowsePanel {...browse} />}
        {mainTab === 'schema' && <SchemaPanel table={selectedTable} />}
        {mainTab === 'query' && <QueryPanel {...query} />}
        {mainTab === 'export' && (
          <ExportPanel schema={selectedTable.schema} name={selectedTable.name} table={selectedTable} />
        )}
      </section>
    </main>
  );
}
