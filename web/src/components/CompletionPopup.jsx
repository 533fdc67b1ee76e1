import { useEffect, useRef } from 'react';

export default function CompletionPopup({ completions, selected, onAccept }) {
  const listRef = useRef(null);

  useEffect(() => {
    listRef.current?.children[selected]?.scrollIntoView({ block: 'nearest' });
  }, [selected]);

  return (
    <div className="completions" ref={listRef} role="listbox">
      {completions.map((text, i) => (
        <div
          key={`${i}:${text}`}
          role="option"
          aria-selected={i === selected}
          className={`completion${i === selected ? ' selected' : ''}`}
          // mouse down, not click: the text area keeps the focus
          onMouseDown={(e) => {
            e.preventDefault();
            onAccept(text);
          }}
        >
          {text}
        </div>
      ))}
    </div>
  );
}
