// Terminal input as a terminal sends it, under tmux: pastes as the text pasted, a burst
// of keys drawn once it has arrived, the list's counts at narrow widths, keys in the forms
// xterm and urxvt send, and a result's first rows on an 80×24 screen.
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binary, connectArgs, psql, quote, skip, tmuxServer } from './tmux_support.mjs';

const DATABASE = 'fw_e2e_input';
const scratch = mkdtempSync(join(tmpdir(), 'fw-e2e-input-'));
const { tmux, start, screen, waitFor, keys, type, kill } = tmuxServer(`fw-e2e-input-${process.pid}`);

before(() => {
  if (skip) return;
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`);
  psql(`CREATE DATABASE ${DATABASE}`);
  psql(`
    CREATE TABLE alpha (i int, note text);
    INSERT INTO alpha SELECT g, 'n' || g FROM generate_series(1, 5) g;
    CREATE TABLE big (id int);
    INSERT INTO big SELECT generate_series(1, 2000000);
    CREATE TABLE customers (id int);
    INSERT INTO customers SELECT generate_series(1, 2000);
  `, DATABASE);
});

after(() => {
  kill();
  if (!skip) psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`);
  rmSync(scratch, { recursive: true, force: true });
});

let sessions = 0;
function startProgram(width = 120, height = 36) {
  const command = `${[binary, ...connectArgs(DATABASE)].map(quote).join(' ')}; echo "EXIT=$?"; sleep 600`;
  return start(`s${++sessions}`, command, width, height);
}

// The editor box's rows, without the box: the text as the editor shows it.
function editorRows(text) {
  const rows = [];
  for (const line of text.split('\n')) {
    const m = /│ *│(.*?) *│ *│?$/u.exec(line);
    if (m && !m[1].includes('─')) rows.push(m[1]);
  }
  return rows;
}

// What the issue's user pasted, and psql ran unchanged: typed, each line break after a
// word with completions accepted the first one ("select i" became "select INSERT").
const PASTES = [
  'select i\nfrom alpha\nlimit 3;',
  ['SELECT a.i,', '       a.note', 'FROM alpha a', 'JOIN alpha o', 'ON o.i = a.i',
    'WHERE o.i > 3', 'ORDER BY a.i;'].join('\n'),
];

test('a paste is the text pasted, in the editor and in the search line', { skip }, async () => {
  const s = startProgram();
  await waitFor(s, '▸alpha  5');
  keys(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  for (const [i, text] of PASTES.entries()) {
    // tmux sends line feeds as CR, as a terminal does; with -r as they are, so the second
    // goes with CR LF line ends.
    const file = join(scratch, `paste${i}.sql`);
    writeFileSync(file, i === 0 ? text : text.replaceAll('\n', '\r\n'));
    // A buffer from a file: tmux would take a trailing ";" of an argument as a separator.
    tmux('load-buffer', '-b', 'sql', file);
    tmux('paste-buffer', '-p', '-d', '-b', 'sql', '-t', s, ...(i === 0 ? [] : ['-r']));
    const lines = text.split('\n');
    const last = `${lines[lines.length - 1]}█`;
    const shown = await waitFor(s, last, `the paste's last line (paste ${i + 1})`);
    const rows = editorRows(shown);
    assert.deepEqual(rows.slice(0, lines.length), [...lines.slice(0, -1), last], `paste ${i + 1}`);
    keys(s, 'C-s');
    await waitFor(s, i === 0 ? 'Result ── 3 rows · 1 cols' : 'Result ── 2 rows · 2 cols', `the run of paste ${i + 1}`);
    keys(s, 'C-u');
    await waitFor(s, 'SELECT * FROM ...;');
  }
  // The search line takes a paste up to its first line break.
  keys(s, 'Escape', '/');
  await waitFor(s, '/ type to filter...');
  tmux('set-buffer', '-b', 'name', 'cust\nomers');
  tmux('paste-buffer', '-p', '-d', '-b', 'name', '-t', s);
  const found = await waitFor(s, '/ cust█');
  assert.match(found, /▸customers {2}2000/);
  assert.doesNotMatch(found, /alpha {2}5/);
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});

// A paste sent as keys (a terminal without bracketed paste, or tmux paste-buffer without
// -p) is a burst of a few thousand keys: drawn once it has arrived, not once per key. The
// frames are counted in what the program writes: each one drawn after a key writes the
// cursor block or the list's marker once, since every key of the burst moves one of them.
test('a burst of keys is drawn when it has arrived, not once per key', { skip }, async () => {
  const s = startProgram();
  await waitFor(s, '▸alpha  5');
  keys(s, ';');
  type(s, 'go ');
  await waitFor(s, 'go █');
  const output = join(scratch, 'burst.out');
  tmux('pipe-pane', '-O', '-t', s, `cat > ${quote(output)}; touch ${quote(`${output}.end`)}`);
  // A letter and Backspace move the cursor block; Down and Up (no suggestions after a
  // blank) move the list's selection.
  const cycles = 750;
  tmux('set-buffer', '-b', 'burst', `${'x\x7f\x1b[B\x1b[A'.repeat(cycles)}done`);
  tmux('paste-buffer', '-d', '-b', 'burst', '-t', s);
  await waitFor(s, 'go done█');
  // Closed, the pipe's reader writes what it still holds and ends.
  tmux('pipe-pane', '-t', s);
  const deadline = Date.now() + 15000;
  while (!existsSync(`${output}.end`)) {
    assert.ok(Date.now() < deadline, 'the pipe of the output never ended');
    await new Promise((r) => setTimeout(r, 50));
  }
  const written = readFileSync(output, 'utf8');
  const frames = written.split('█').length - 1 + written.split('▸').length - 1;
  console.log(`${frames} cursor blocks and list markers written for ${cycles * 4} keys`);
  // Drawn per key, one for every key: 3000; drawn while bytes read but not yet decoded
  // are taken for no input, one per read of the terminal: some hundreds. Drawn when input
  // has caught up, one frame (at most two of them) each time the program catches up with
  // what tmux has sent: a few.
  assert.ok(frames < 60, `${frames} cursor blocks and list markers for ${cycles * 4} keys`);
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});

// At 60 columns the list is 11 cells wide: "big  2000000" cut at the edge read as
// "big  20000". At 40 columns not even the count fits whole.
test('the list shows each count whole or ending in "…"', { skip }, async () => {
  for (const { width, rows } of [
    { width: 60, rows: ['alpha  5', '…  2000000', 'cus…  2000'] },
    { width: 40, rows: ['al…  5', '20000…', '2000'] },
  ]) {
    const s = startProgram(width, 20);
    const text = await waitFor(s, '▸al');
    const lines = text.split('\n');
    const tabs = lines.findIndex((l) => l.includes('Table'));
    // The right pane starts at the tab row's border; the list rows start after the gutter.
    const end = lines[tabs].indexOf('│', 2);
    const entries = lines.slice(tabs + 1, tabs + 1 + rows.length).map((l) => l.slice(3, end).trimEnd());
    assert.deepEqual(entries, rows, `at ${width} columns:\n${text}`);
    // Each count stands whole at the row's end, or the row ends in "…".
    for (const entry of entries) assert.match(entry, /(^|\s)(\d+|\?)$|…$/u, `at ${width} columns`);
    keys(s, 'C-q');
    await waitFor(s, 'EXIT=0');
  }
});

// Bytes written to the program's terminal as they are, in one write: the forms that
// terminals other than tmux send for keys.
const sendBytes = (s, bytes) =>
  tmux('send-keys', '-t', s, '-H', ...Buffer.from(bytes, 'latin1').toString('hex').match(/../g));

// The program with its Query tab open and the editor empty.
async function startInEditor(width, height) {
  const s = startProgram(width, height);
  await waitFor(s, '▸alpha  5');
  keys(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  return s;
}

// xterm sends Ctrl keys in this form while a program asks for modifyOtherKeys, and always
// with its modifyOtherKeys: 2 resource.
test("xterm's modifyOtherKeys: Ctrl+S runs the editor, Ctrl+Q quits", { skip }, async () => {
  const s = await startInEditor();
  type(s, 'select 41 + 1 as answer');
  await waitFor(s, 'answer█');
  sendBytes(s, '\x1b[27;5;115~');
  await waitFor(s, /Result ── 1 rows · 1 cols[\s\S]*42/, 'the run that Ctrl+S started');
  sendBytes(s, '\x1b[27;5;113~');
  await waitFor(s, 'EXIT=0', 'the end that Ctrl+Q asked for');
});

// urxvt ends Shift+Home, Shift+End and Shift+Delete with "$".
test("urxvt's shifted keys take no byte of the key after them", { skip }, async () => {
  const s = await startInEditor();
  sendBytes(s, 'ab\x1b[7$cd\x1b[8$ef\x1b[3$gh');
  await waitFor(s, 'abcdefgh█', 'every letter typed');
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});

test('at 80×24 the Query tab shows the first rows of a result', { skip }, async () => {
  const s = await startInEditor(80, 24);
  type(s, "select 'val' || g as v from generate_series(1, 10) g");
  keys(s, 'C-s');
  await waitFor(s, (text) => text.includes('Result ── 10 rows · 1 cols') && /\bval1\b/.test(text),
    'the result');
  const text = screen(s);
  const shown = Array.from({ length: 10 }, (_, i) => `val${i + 1}`).filter((v) => new RegExp(`\\b${v}\\b`).test(text));
  assert.ok(shown.length >= 3, `rows shown: ${shown.join(' ')}\n${text}`);
  assert.deepEqual(shown.slice(0, 3), ['val1', 'val2', 'val3']);
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});
