import { useEffect, useImperativeHandle, useLayoutEffect, useRef } from 'react';
import { LINE_PX, PAD_PX, revealRow } from '../hooks/editor_measure.js';
import useEditorView from '../hooks/useEditorView.js';
import { lineAt } from '../lib/line_index.js';
import { replaceText } from '../lib/replace_text.js';
import { typedEdit } from '../lib/typed_edit.js';
import CompletionPopup from './CompletionPopup.jsx';
import EditorMirror from './EditorMirror.jsx';

const BLUR_CLOSE_MS = 150;

// A transparent text area holding the whole text, laid over a mirror that shows it
// coloured, so that caret placement, input methods, drags, find and undo are the
// browser's own. `onEdit(text, caret)` gets every edit the user makes; `editorRef` gets
// `put(start, end, text)`, which replaces a range as one step of the text area's own
// undo and reports the new text to `onPut(text)`.
export default function SqlEditor({
  sql, onEdit, onPut, textRef, editorRef, completions, selected, onSelect, onAccept, onClose, onRun,
}) {
  const mirrorRef = useRef(null);
  const measureRef = useRef(null);
  const blurTimer = useRef(null);
  // the text the text area holds, as last read or given (reading its value copies it)
  const held = useRef(null);
  const putting = useRef(false);
  const revealing = useRef(false);
  // the selection before the browser's edit, and the last edit as told by its event
  const before = useRef(null);
  const lastEdit = useRef(null);
  const view = useEditorView(sql, textRef, measureRef, lastEdit);

  useLayoutEffect(() => {
    if (sql !== held.current) {
      textRef.current.value = sql;
      held.current = sql;
    }
    // an undo or redo shows where it acted, also when what scrolls is around the editor
    if (revealing.current && sql === held.current) {
      revealing.current = false;
      const line = lineAt(view.index.starts, textRef.current.selectionEnd);
      let row = 0;
      for (let i = 0; i < line; i += 1) row += view.rows[i];
      revealRow(textRef.current, PAD_PX + row * LINE_PX);
    }
  });

  useImperativeHandle(editorRef, () => ({
    put: (start, end, text) => {
      putting.current = true;
      try {
        if (!replaceText(textRef.current, start, end, text)) {
          held.current = textRef.current.value;
          onPut(held.current);
        }
      } finally {
        putting.current = false;
      }
    },
  }));

  useEffect(() => () => clearTimeout(blurTimer.current), []);

  // A key's edit is worked out from its event, as reading the value copies the whole
  // text; any other edit reads it.
  const onInput = ({ nativeEvent: e }) => {
    const area = textRef.current;
    const after = [area.selectionStart, area.selectionEnd];
    const edit = putting.current ? null : typedEdit(e.inputType, e.data, e.isComposing, before.current, after);
    before.current = null;
    const old = held.current;
    held.current = edit ? old.slice(0, edit.start) + edit.text + old.slice(edit.end) : area.value;
    lastEdit.current = edit && { before: old, after: held.current, edit };
    revealing.current = /^history/.test(e.inputType ?? '');
    if (putting.current) onPut(held.current);
    else onEdit(held.current, after[0]);
  };

  // (React's onBeforeInput is not the browser's beforeinput)
  useLayoutEffect(() => {
    const area = textRef.current;
    const onBefore = () => {
      before.current = [area.selectionStart, area.selectionEnd];
    };
    area.addEventListener('beforeinput', onBefore);
    return () => area.removeEventListener('beforeinput', onBefore);
  }, [textRef]);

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
        onInput={onInput}
        onKeyDown={onKeyDown}
        onScroll={onScroll}
        onBlur={onBlur}
        onFocus={() => clearTimeout(blurTimer.current)}
      />
      <CompletionPopup completions={completions} selected={selected} onAccept={onAccept} />
    </div>
  );
}
