import { useRef } from 'react';

// A real button, so the keyboard reaches it; it opens the hidden file chooser.
export default function LoadFileButton({ onText }) {
  const chooser = useRef(null);
  const onChange = async (e) => {
    const input = e.target;
    const file = input.files?.[0];
    if (!file) return;
    try {
      onText(await file.text());
    } finally {
      input.value = ''; // lets the same file be chosen again
    }
  };
  return (
    <>
      <button type="button" className="btn load-file" onClick={() => chooser.current?.click()}>
        Load File
      </button>
      <input ref={chooser} type="file" accept=".sql" hidden tabIndex={-1} onChange={onChange} />
    </>
  );
}
