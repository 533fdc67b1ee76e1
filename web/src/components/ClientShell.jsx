import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { fetchInfo } from '../api/info.js';
import { fetchTables } from '../api/tables.js';
import { CLIENT_PAGE_SIZE, fetchTableData } from '../api/table_data.js';
import { runQuery } from '../api/run_query.js';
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
  const [pageData, setPageData] = useState(null);
  const [page, setPage] = useState(0);
  const [loading, setLoading] = useState(false);
  const [info, setInfo] = useState(null);
  const [connectionError, setConnectionError] = useState('');
  const [toast, setToast] = useState('');
  const [sql, setSql] = useState('');
  const [results, setResults] = useState(null);
  const [selectedResultIdx, setSelectedResultIdx] = useState(0);
  const [queryError, setQueryError] = useState('');
  const queryRef = useRef(null);
  const toastTimer = useRef(null);
  const started = useRef(false);
  // Only the newest table or page load may fill the grid: a slow earlier reply
  // would otherwise show another table's rows under the current title.
  const loadSeq = useRef(0);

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

  const openTable = async (schema, name) => {
    setSelection({ schema, name });
    setPage(0);
    setMainTab('browse');
    setLoading(true);
    const seq = ++loadSeq.current;
    try {
      const data = await fetchTableData(schema, name, 0);
      if (seq === loadSeq.current) setPageData(data);
    } catch (e) {
      console.error('Failed to fetch data', e);
    } finally {
      setLoading(false);
    }
  };

  const showPage = async (n) => {
    if (!selection.name && !selection.schema) return;
    setLoading(true);
    const seq = ++loadSeq.current;
    try {
      const data = await fetchTableData(selection.schema, selection.name, n * CLIENT_PAGE_SIZE);
      if (seq === loadSeq.current) {
        setPageData(data);
        setPage(n);
      }
    } catch (e) {
      console.error('Failed to fetch page', e);
    } finally {
      setLoading(false);
    }
  };

  const submitQuery = async () => {
    if (!sql.trim()) return;
    setLoading(true);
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
      setLoading(false);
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

  return (
    <div className="shell">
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
      />
      <MainArea
        selectedTable={selectedTable}
        mainTab={mainTab}
        onTab={setMainTab}
        browse={{ data: pageData, loading, page, pageSize: CLIENT_PAGE_SIZE, onPage: showPage, selectedTable, showToast }}
        query={{
          sql, setSql, results, selectedResultIdx, setSelectedResultIdx, error: queryError, loading,
          onRun: submitQuery, queryRef, showToast, ...completionSources,
        }}
      />
      <Toast text={toast} />
    </div>
  );
}
