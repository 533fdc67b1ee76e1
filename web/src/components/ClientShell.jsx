import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { fetchInfo } from '../api/info.js';
import { fetchTables } from '../api/tables.js';
import { CLIENT_PAGE_SIZE, fetchTableData } from '../api/table_data.js';
import { runQuery } from '../api/run_query.js';
import { BROWSE_IDLE, browseReducer } from '../lib/browse_state.js';
import { qualifiedName } from '../lib/labels.js';
import Sidebar from './Sidebar.jsx';
import MainArea from './MainArea.jsx';
import Toast from './Toast.jsx';

const TOAST_MS = 1800;

export default function ClientShell() {
  const [tables, setTables] = useState([]);
  const [views, setViews] = useState([]);
  const [activeList, setActiveList] = useState('tables');
  const [filter, setFilter] = useState('');
  const [selection, setSelection] = useState({ schema: '', name: '' });
  const [mainTab, setMainTab] = useState('browse');
  const [browse, dispatchBrowse] = useReducer(browseReducer, BROWSE_IDLE);
  // Runs may overlap (Ctrl+S is not held back), so they are counted.
  const [runs, setRuns] = useState(0);
  // Only matters in a narrow window, where the side bar lies over the main area.
  const [sidebarOpen, setSidebarOpen] = useState(true);
  const [info, setInfo] = useState(null);
  const [connectionError, setConnectionError] = useState('');
  const [toast, setToast] = useState('');
  const [sql, setSql] = useState('');
  const [results, setResults] = useState(null);
  const [selectedResultIdx, setSelectedResultIdx] = useState(0);
  const [queryError, setQueryError] = useState('');
  const queryRef = useRef(null);
  const sidebarToggleRef = useRef(null);
  const toastTimer = useRef(null);
  const started = useRef(false);
  const loadSeq = useRef(0);
  // One flag for the Run button and the panels: a table or page load, or a run.
  const loading = browse.loading || runs > 0;

  const startClient = useCallback(async () => {
    try {
      const infoReply = await fetchInfo();
      setInfo(infoReply);
      if (infoReply.error) {
        setConnectionError(infoReply.error);
        return;
      }
      setConnectionError('');
      const listReply = await fetchTables();
      if (listReply.error) {
        setConnectionError(listReply.error);
        return;
      }
      setTables(listReply.tables ?? []);
      setViews(listReply.views ?? []);
    } catch (e) {
      setConnectionError(e.message);
    }
  }, []);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    startClient();
  }, [startClient]);

  useEffect(() => () => clearTimeout(toastTimer.current), []);

  const showToast = useCallback((text) => {
    setToast(text);
    clearTimeout(toastTimer.current);
    toastTimer.current = setTimeout(() => setToast(''), TOAST_MS);
  }, []);

  const loadPage = async (schema, name, page, failure) => {
    const seq = ++loadSeq.current;
    dispatchBrowse({ type: 'start', seq, schema, name, page });
    try {
      const data = await fetchTableData(schema, name, page * CLIENT_PAGE_SIZE);
      dispatchBrowse({ type: 'loaded', seq, data });
    } catch (e) {
      console.error(failure, e);
      dispatchBrowse({ type: 'failed', seq, error: e.message });
    }
  };

  const openTable = (schema, name) => {
    setSelection({ schema, name });
    setMainTab('browse');
    setSidebarOpen(false);
    return loadPage(schema, name, 0, 'Failed to fetch data');
  };

  const showPage = (n) => {
    if (!selection.name && !selection.schema) return undefined;
    return loadPage(selection.schema, selection.name, n, 'Failed to fetch page');
  };

  const submitQuery = async () => {
    if (!sql.trim()) return;
    setRuns((n) => n + 1);
    setQueryError('');
    setResults(null);
    try {
      const reply = await runQuery(sql);
      if (reply.error) {
        setQueryError(reply.error);
      } else if (reply.results) {
        setResults(reply.results);
        setSelectedResultIdx(0);
      }
    } catch (e) {
      setQueryError(e.message);
    } finally {
      setRuns((n) => n - 1);
    }
  };

  const selectedTable = useMemo(
    () => [...tables, ...views].find((r) => r.schema === selection.schema && r.name === selection.name) ?? null,
    [tables, views, selection],
  );

  const completionSources = useMemo(() => ({
    tableNames: tables.map(qualifiedName),
    viewNames: views.map(qualifiedName),
    columns: tables.map((t) => ({ name: qualifiedName(t), columns: t.columns ?? [] })),
  }), [tables, views]);

  const switchList = (list) => {
    setActiveList(list);
    setFilter('');
  };

  const closeSidebar = () => {
    setSidebarOpen(false);
    sidebarToggleRef.current?.focus();
  };

  return (
    <div className={`shell${sidebarOpen ? ' sidebar-open' : ''}`}>
      <Sidebar
        info={info}
        connectionError={connectionError}
        tables={tables}
        views={views}
        activeList={activeList}
        onList={switchList}
        filter={filter}
        onFilter={setFilter}
        selection={selection}
        onOpen={openTable}
        onClose={closeSidebar}
      />
      {/* closes the side bar when it lies over the main area */}
      <div className="sidebar-backdrop" onClick={() => setSidebarOpen(false)} />
      <MainArea
        selectedTable={selectedTable}
        mainTab={mainTab}
        onTab={setMainTab}
        sidebar={{ open: sidebarOpen, onToggle: () => setSidebarOpen((o) => !o), toggleRef: sidebarToggleRef }}
        browse={{ browse, pageSize: CLIENT_PAGE_SIZE, onPage: showPage, selectedTable, showToast }}
        query={{
          sql, setSql, results, selectedResultIdx, setSelectedResultIdx, error: queryError, loading,
          onRun: submitQuery, queryRef, showToast, ...completionSources,
        }}
      />
      <Toast text={toast} />
    </div>
  );
}
