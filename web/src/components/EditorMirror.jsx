import { useRef } from 'react';
import { lineOf } from '../lib/line_index.js';
import { CODE } from '../lib/sql_highlight.js';
import EditorLine from './EditorLine.jsx';

// Lines are drawn in fixed blocks of this many, each block painted on its own: a key
// repaints the block of the line it changed, and the page composites a few blocks
// rather than every line drawn.
const BLOCK_LINES = 16;

// What lies under the transparent text area: the lines of `view` that are near the
// visible part, coloured, at the height where the text area shows them. The elements
// that draw them are kept, and the ones not needed hidden, for Chromium ends a run of
// typing (one step of the text area's undo) whenever an element leaves the page.
export default function EditorMirror({ empty, view, ref }) {
  const { index, first, end, topPx, contentPx, width } = view;
  const slots = useRef(0);
  slots.current = Math.max(slots.current, Math.ceil((end - first) / BLOCK_LINES) * BLOCK_LINES);
  const blocks = [];
  for (let block = 0; block * BLOCK_LINES < slots.current; block += 1) {
    const lines = [];
    for (let slot = block * BLOCK_LINES; slot < (block + 1) * BLOCK_LINES; slot += 1) {
      const i = first + slot;
      lines.push(i < end
        ? <EditorLine key={slot} number={i} text={lineOf(index, i)} state={index.states[i]} />
        : <EditorLine key={slot} number={-1} text="" state={CODE} />);
    }
    blocks.push(<div className="editor-block" key={block} hidden={first + block * BLOCK_LINES >= end}>{lines}</div>);
  }
  return (
    <div className="editor-mirror" ref={ref} aria-hidden="true">
      <span className="editor-placeholder" hidden={!empty}>SELECT * FROM ...</span>
      <div className="editor-lines" hidden={empty} style={{ height: contentPx, paddingTop: topPx, width: width || undefined }}>
        {blocks}
      </div>
    </div>
  );
}
