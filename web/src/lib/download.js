function clickLink(href, downloadName) {
  const link = document.createElement('a');
  link.href = href;
  link.download = downloadName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// Saves a text made in the page as a file of that media type.
export function saveTextFile(text, type, fileName) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  try {
    clickLink(url, fileName);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// Lets the browser download a server path; an empty download name keeps the
// file name that the reply's Content-Disposition gives.
export function followDownload(path) {
  clickLink(path, '');
}
