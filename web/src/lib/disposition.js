// The file name of a Content-Disposition value: the UTF-8 "filename*" form when
// there is one, else "filename" (quoted, with backslash escapes, or a bare token).
export function dispositionFileName(value) {
  if (!value) return null;
  const extended = /(?:^|;)\s*filename\*\s*=\s*UTF-8'[^']*'([^;\s]+)/i.exec(value);
  if (extended) {
    try {
      return decodeURIComponent(extended[1]);
    } catch {
      // a broken escape: fall back to the plain form
    }
  }
  const quoted = /(?:^|;)\s*filename\s*=\s*"((?:[^"\\]|\\.)*)"/i.exec(value);
  if (quoted) return quoted[1].replace(/\\(.)/g, '$1');
  const bare = /(?:^|;)\s*filename\s*=\s*([^;\s"]+)/i.exec(value);
  return bare ? bare[1] : null;
}
