import { lineOf } from '../lib/line_index.js';
import EditorLine from './EditorLine.jsx';

// Lines are drawn in fixed blocks of this many, each block painted on its own: a key
// repaints the block of the line it changed, and the page composites a few blocks
// rather than every line drawn.
const BLOCK_LINES = 16;

// What lies under the transparent text area: the lines of `view` that are near the
// visible part, coloured, at the height where the text area shows them.
export default function EditorMirror({ empty, view, ref }) {
  const { index, first, end, topPx, contentPx, width } = view;
  const blocks = [];
  for (let block = Math.floor(first / BLOCK_LINES); block * BLOCK_LINES < end; block += 1) {
    const lines = [];
    for (let i = Math.max(first, block * BLOCK_LINES); i < Math.min(end, (block + 1) * BLOCK_LINES); i += 1) {
      lines.push(<EditorLine key={i} number={i} text={lineOf(index, i)} state={index.states[i]} />);
    }
    blocks.push(<div className="editor-block" key={block}>{lines}</div>);
  }
  return (
    <div className="editor-mirror" ref={ref} aria-hidden="true">
      {empty ? <span className="editor-placeholder">SELECT * FROM ...</span> : (
        <div className="editor-lines" style={{ height: contentPx, paddingTop: topPx, width: width || undefined }}>
          {blocks}
        </div>
      )}
    </div>
  );
}
