import { useEffect, useRef } from 'react';

// The list is shown and hidden, never taken out, and its lines are kept and hidden when
// fewer are offered: Chromium ends a run of typing (one step of the text area's undo)
// whenever an element leaves the page.
export default function CompletionPopup({ completions, selected, onAccept }) {
  const listRef = useRef(null);
  // the text of every line drawn so far, kept while the line is hidden
  const texts = useRef([]);
  completions.forEach((text, i) => { texts.current[i] = text; });

  useEffect(() => {
    listRef.current?.children[selected]?.scrollIntoView({ block: 'nearest' });
  }, [selected]);

  return (
    <div className="completions" ref={listRef} role="listbox" hidden={completions.length === 0}>
      {texts.current.map((text, i) => (
        <div
          key={i}
          role="option"
          hidden={i >= completions.length}
          aria-selected={i === selected}
          className={`completion${i === selected ? ' selected' : ''}`}
          // mouse down, not click: the text area keeps the focus
          onMouseDown={(e) => {
            e.preventDefault();
            onAccept(completions[i]);
          }}
        >
          {text}
        </div>
      ))}
    </div>
  );
}
