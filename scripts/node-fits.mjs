// Exits 0 when the Node.js running it can run the web client's locked tools: its version
// is in the range of web/package.json's "engines" (alternatives of ^x.y.z or >=x.y.z).
// Else it says why on standard error and exits 1. Kept to syntax that old Nodes read.
import { readFileSync } from 'node:fs';

const range = JSON.parse(readFileSync(new URL('../web/package.json', import.meta.url), 'utf8')).engines.node;
const version = process.versions.node.split('.').map(Number);
const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
const fits = range.split('||').some((alternative) => {
  const m = /^(\^|>=)(\d+)\.(\d+)\.(\d+)$/.exec(alternative.trim());
  if (!m) throw new Error(`web/package.json: engines.node alternative "${alternative.trim()}" is not ^x.y.z or >=x.y.z`);
  const floor = m.slice(2).map(Number);
  return compare(version, floor) >= 0 && (m[1] === '>=' || version[0] === floor[0]);
});
if (!fits) {
  console.error(`Node.js ${process.versions.node} (${process.execPath}) is too old for the web client's tools, ` +
    `which need ${range}`);
  process.exit(1);
}
