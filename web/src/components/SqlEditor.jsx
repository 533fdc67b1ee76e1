import { useEffect, useImperativeHandle, useLayoutEffect, useRef } from 'react';
import useEditorView from '../hooks/useEditorView.js';
import useTextWindow from '../hooks/useTextWindow.js';
import CompletionPopup from './CompletionPopup.jsx';
import EditorMirror from './EditorMirror.jsx';

const BLUR_CLOSE_MS = 150;

// A transparent text area laid over a mirror that shows the coloured text. The text
// area holds the part of the text near the view (see useTextWindow); `editorRef` gets
// the editor's text and selection as a whole: { text(), selection(), select(start, end) }.
// The editor's element carries the same as `sqlEditor`, for whoever has only the page.
export default function SqlEditor({
  sql, onEdit, textRef, editorRef, completions, selected, onSelect, onAccept, onClose, onRun,
}) {
  const boxRef = useRef(null);
  const mirrorRef = useRef(null);
  const measureRef = useRef(null);
  const blurTimer = useRef(null);
  const editRef = useRef(null);
  const view = useEditorView(sql, textRef, measureRef, editRef);
  const held = useTextWindow({
    sql, index: view.index, rows: view.rows, view: { first: view.first, end: view.end }, areaRef: textRef, editRef, onEdit,
  });
  useImperativeHandle(editorRef, () => held.editor);
  useLayoutEffect(() => {
    boxRef.current.sqlEditor = held.editor;
  });

  useEffect(() => () => clearTimeout(blurTimer.current), []);

  const onKeyDown = (e) => {
    if (e.key === 's' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      onRun();
      return;
    }
    if (held.onKeyDown(e) || completions.length === 0) return;
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      onSelect(Math.min(selected + 1, completions.length - 1));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      onSelect(Math.max(selected - 1, 0));
    } else if (e.key === 'Tab' || e.key === 'Enter') {
      e.preventDefault();
      onAccept();
    } else if (e.key === 'Escape') {
      onClose();
    }
  };

  const onScroll = (e) => {
    mirrorRef.current.scrollTop = e.target.scrollTop;
    mirrorRef.current.scrollLeft = e.target.scrollLeft;
  };

  const onBlur = () => {
    clearTimeout(blurTimer.current);
    blurTimer.current = setTimeout(onClose, BLUR_CLOSE_MS);
  };

  return (
    <div className="editor" ref={boxRef}>
      <EditorMirror ref={mirrorRef} empty={!sql} view={view} />
      <div className="editor-measure" ref={measureRef} aria-hidden="true" />
      <textarea
        ref={textRef}
        className="editor-input"
        placeholder=""
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        autoComplete="off"
        aria-label="SQL"
        onChange={held.onInput}
        onKeyDown={onKeyDown}
        onKeyUp={held.onKeyUp}
        onMouseDown={held.onMouseDown}
        onScroll={onScroll}
        onBlur={onBlur}
        onFocus={() => clearTimeout(blurTimer.current)}
      />
      {completions.length > 0 && <CompletionPopup completions={completions} selected={selected} onAccept={onAccept} />}
    </div>
  );
}
