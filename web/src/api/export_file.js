import { dispositionFileName } from '../lib/disposition.js';
import { replyErrorText } from './http.js';
import { exportPath } from './export_path.js';

// Fetches a table export whole: only a reply that succeeded becomes a file, so a
// failed export is an error to show and never a downloaded error body. Resolves to
// { blob, fileName }; the name comes from the reply's Content-Disposition.
export async function fetchExport(schema, name, format, firstPage) {
  const reply = await fetch(exportPath(schema, name, format, firstPage));
  if (!reply.ok) throw new Error(await replyErrorText(reply));
  const fileName = dispositionFileName(reply.headers.get('content-disposition')) ?? `${schema}_${name}.${format}`;
  return { blob: await reply.blob(), fileName };
}
