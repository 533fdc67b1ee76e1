import { useEffect, useLayoutEffect, useRef } from 'react';
import useEditorView from '../hooks/useEditorView.js';
import CompletionPopup from './CompletionPopup.jsx';
import EditorMirror from './EditorMirror.jsx';

const BLUR_CLOSE_MS = 150;

// A transparent text area laid over a mirror that shows the coloured text.
export default function SqlEditor({
  sql, onEdit, textRef, completions, selected, onSelect, onAccept, onClose, onRun,
}) {
  const mirrorRef = useRef(null);
  const measureRef = useRef(null);
  const blurTimer = useRef(null);
  const view = useEditorView(sql, textRef, measureRef);

  useEffect(() => () => clearTimeout(blurTimer.current), []);

  // The text area keeps its own text while the user edits it; only text put in from
  // elsewhere (a loaded file, an accepted completion, the text kept while the tab was
  // away) is written into it. (Kept in step by React, it would also be given the whole
  // text as its default content on every key.)
  useLayoutEffect(() => {
    const area = textRef.current;
    if (area.value !== sql) area.value = sql;
  }, [sql, textRef]);

  const onKeyDown = (e) => {
    if (e.key === 's' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      onRun();
      return;
    }
    if (completions.length === 0) return;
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
    <div className="editor">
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
        onChange={(e) => onEdit(e.target.value, e.target.selectionStart)}
        onKeyDown={onKeyDown}
        onScroll={onScroll}
        onBlur={onBlur}
        onFocus={() => clearTimeout(blurTimer.current)}
      />
      {completions.length > 0 && <CompletionPopup completions={completions} selected={selected} onAccept={onAccept} />}
    </div>
  );
}
