import { useEffect, useLayoutEffect, useRef } from 'react';
import { sqlHighlight } from '../lib/sql_highlight.js';
import CompletionPopup from './CompletionPopup.jsx';

const BLUR_CLOSE_MS = 150;

// A transparent text area laid over a mirror that shows the coloured text.
export default function SqlEditor({
  sql, onEdit, textRef, completions, selected, onSelect, onAccept, onClose, onRun,
}) {
  const mirrorRef = useRef(null);
  const blurTimer = useRef(null);

  useEffect(() => () => clearTimeout(blurTimer.current), []);

  // Grow with the text; the user may still drag it taller.
  useLayoutEffect(() => {
    const area = textRef.current;
    if (!area) return;
    area.style.height = 'auto';
    area.style.height = `${area.scrollHeight + area.offsetHeight - area.clientHeight}px`;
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
      <pre className="editor-mirror" ref={mirrorRef} aria-hidden="true">
        {sql
          ? sqlHighlight(sql).map((span, i) => <span key={i} style={{ color: span.color }}>{span.text}</span>)
          : <span className="editor-placeholder">SELECT * FROM ...</span>}
        {/* keeps a last empty line as tall as in the text area */}
        {'\n'}
      </pre>
      <textarea
        ref={textRef}
        className="editor-input"
        value={sql}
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
