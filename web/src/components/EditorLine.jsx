import { memo } from 'react';
import { highlightLine } from '../lib/sql_highlight.js';

// One line of the mirror, coloured from the state it starts in.
function EditorLine({ number, text, state }) {
  return (
    <div className="editor-line" data-line={number}>
      {highlightLine(text, state).map((span, i) => <span key={i} style={{ color: span.color }}>{span.text}</span>)}
    </div>
  );
}

export default memo(EditorLine);
