import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { acceptCompletion, suggestCompletions } from '../lib/completions.js';
import { asEditorText } from '../lib/line_index.js';
import SqlEditor from './SqlEditor.jsx';
import LoadFileButton from './LoadFileButton.jsx';
import ResultStrip from './ResultStrip.jsx';
import ResultView from './ResultView.jsx';

export default function QueryPanel({
  hidden, sql, setSql, results, selectedResultIdx, setSelectedResultIdx, error, loading, onRun, queryRef,
  tableNames, viewNames, columns, showToast,
}) {
  // The completion list lives with the tab: it starts empty each time the tab shows.
  const [completions, setCompletions] = useState([]);
  const [selected, setSelected] = useState(-1);

  const closeList = () => {
    setCompletions([]);
    setSelected(-1);
  };

  // The tab is kept while hidden: its list still starts empty when it shows again,
  // and the keyboard does not reach its controls meanwhile. (Hiding them by style
  // would restyle every cell of a large result on each tab switch.)
  useEffect(() => {
    if (hidden) closeList();
  }, [hidden]);
  const panelRef = useRef(null);
  useLayoutEffect(() => {
    // only the controls taken out here are given back (some keep a tabindex of their own)
    const controls = hidden ? 'button:not([tabindex]), textarea:not([tabindex]), input:not([tabindex])' : '[data-kept-out]';
    for (const el of panelRef.current.querySelectorAll(controls)) {
      if (hidden) {
        el.setAttribute('tabindex', '-1');
        el.setAttribute('data-kept-out', '');
      } else {
        el.removeAttribute('tabindex');
        el.removeAttribute('data-kept-out');
      }
    }
  }, [hidden, results, selectedResultIdx, error]);

  const editorRef = useRef(null);

  const edit = (text, caret) => {
    setSql(text);
    const list = suggestCompletions(text, tableNames, viewNames, columns, caret);
    setCompletions(list);
    setSelected(list.length ? 0 : -1);
  };

  // the word before the caret gives way to the completion as one step of the text
  // area's undo, which leaves the caret after it
  const accept = (clicked) => {
    const caret = queryRef.current ? queryRef.current.selectionStart : sql.length;
    const accepted = acceptCompletion(sql, completions, selected, clicked, caret);
    if (accepted === null) return;
    editorRef.current.put(accepted.start, caret, accepted.text.slice(accepted.start, accepted.caret));
    closeList();
  };

  const run = () => {
    closeList();
    onRun();
  };

  const shown = results?.[selectedResultIdx];
  return (
    <div className="query-panel" ref={panelRef}>
      <div className="query-row">
        <SqlEditor
          sql={sql}
          onEdit={edit}
          onPut={setSql}
          textRef={queryRef}
          editorRef={editorRef}
          completions={completions}
          selected={selected}
          onSelect={setSelected}
          onAccept={accept}
          onClose={closeList}
          onRun={run}
        />
        <div className="query-buttons">
          {/* the text as the text area will hold it, so its lines are those coloured */}
          <LoadFileButton onText={(text) => editorRef.current.put(0, queryRef.current.value.length, asEditorText(text))} />
          <button type="button" className="btn run" disabled={loading} onClick={onRun}>
            {loading ? '...' : 'Run'}
            <span className="run-hint">Ctrl+S</span>
          </button>
        </div>
      </div>
      {error ? <div className="query-error" role="alert">{error}</div> : null}
      {results && results.length > 1 && (
        <ResultStrip results={results} selected={selectedResultIdx} onSelect={setSelectedResultIdx} />
      )}
      {/* each set gets a new box: it starts scrolled to the top left */}
      {shown && <ResultView key={selectedResultIdx} result={shown} showToast={showToast} />}
    </div>
  );
}
