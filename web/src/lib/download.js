function clickLink(href, downloadName) {
  const link = document.createElement('a');
  link.href = href;
  link.download = downloadName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// Saves data made or fetched in the page as a file of that name.
export function saveBlob(blob, fileName) {
  const url = URL.createObjectURL(blob);
  try {
    clickLink(url, fileName);
  } finally {
    URL.revokeObjectURL(url);
  }
}

export function saveTextFile(text, type, fileName) {
  saveBlob(new Blob([text], { type }), fileName);
}
