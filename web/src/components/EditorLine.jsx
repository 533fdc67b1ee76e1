import { memo } from 'react';
import { highlightLine } from '../lib/sql_highlight.js';

const BLANK = /^[ \t]+$/;

// Neighbouring spans of one colour drawn as one, and a run of blanks drawn in the
// colour of the span before it (or after it, at the start of a line), where it looks
// the same: a line holds a span for each space and sign, and every span is one more
// thing to lay out and paint on each key.
function runsOfColour(spans) {
  const runs = [];
  let lead = null;
  for (const span of spans) {
    const last = runs.at(-1);
    if (BLANK.test(span.text)) {
      if (last) last.text += span.text;
      else lead = { color: span.color, text: (lead?.text ?? '') + span.text };
    } else if (last && last.color === span.color) {
      last.text += span.text;
    } else {
      runs.push({ color: span.color, text: (lead?.text ?? '') + span.text });
      lead = null;
    }
  }
  if (lead) runs.push(lead);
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
