import { lineOf } from '../lib/line_index.js';
import EditorLine from './EditorLine.jsx';

// What lies under the transparent text area: the lines of `view` that are near the
// visible part, coloured, at the height where the text area shows them.
export default function EditorMirror({ empty, view, ref }) {
  const { index, first, end, topPx, contentPx, width } = view;
  const numbers = [];
  for (let i = first; i < end; i += 1) numbers.push(i);
  return (
    <div className="editor-mirror" ref={ref} aria-hidden="true">
      {empty ? <span className="editor-placeholder">SELECT * FROM ...</span> : (
        <div className="editor-lines" style={{ height: contentPx, paddingTop: topPx, width: width || undefined }}>
          {numbers.map((i) => <EditorLine key={i} number={i} text={lineOf(index, i)} state={index.states[i]} />)}
        </div>
      )}
    </div>
  );
}
