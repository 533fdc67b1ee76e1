import { memo } from 'react';
import { highlightLine } from '../lib/sql_highlight.js';

// Neighbouring spans of one colour drawn as one: a line holds a span for each space
// and sign, and every span is one more thing to lay out and paint on each key.
function runsOfColour(spans) {
  const runs = [];
  for (const span of spans) {
    const last = runs.at(-1);
    if (last && last.color === span.color) last.text += span.text;
    else runs.push({ color: span.color, text: span.text });
  }
  return runs;
}

// One line of the mirror, coloured from the state it starts in.
function EditorLine({ number, text, state }) {
  return (
    <div className="editor-line" data-line={number}>
      {runsOfColour(highlightLine(text, state)).map((run, i) => <span key={i} style={{ color: run.color }}>{run.text}</span>)}
    </div>
  );
}

export default memo(EditorLine);
