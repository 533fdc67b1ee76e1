export default function LoadFileButton({ onText }) {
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
    <label className="btn load-file">
      Load File
      <input type="file" accept=".sql" hidden onChange={onChange} />
    </label>
  );
}
