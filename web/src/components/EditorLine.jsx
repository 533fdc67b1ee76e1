import { memo, useLayoutEffect, useRef } from 'react';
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

// Gives `line` one span per run, in place: spans are reused and those left over kept
// empty and hidden, for Chromium ends a run of typing (one step of the text area's
// undo) whenever an element leaves the page.
function paintRuns(line, runs) {
  runs.forEach((run, i) => {
    let span = line.children[i];
    if (!span) {
      span = document.createElement('span');
      span.append('');
      line.append(span);
    }
    if (span.firstChild.nodeValue !== run.text) span.firstChild.nodeValue = run.text;
    if (span.style.color !== run.color) span.style.color = run.color;
    span.hidden = false;
  });
  for (let i = runs.length; i < line.children.length; i += 1) {
    const span = line.children[i];
    span.firstChild.nodeValue = '';
    span.hidden = true;
  }
}

// One line of the mirror, coloured from the state it starts in.
function EditorLine({ number, text, state }) {
  const ref = useRef(null);
  useLayoutEffect(() => paintRuns(ref.current, runsOfColour(highlightLine(text, state))), [text, state]);
  // (number −1: a line element not needed now, kept hidden)
  if (number < 0) return <div className="editor-line" ref={ref} hidden />;
  return <div className="editor-line" data-line={number} ref={ref} />;
}

export default memo(EditorLine);
