// The terminal UI end to end: the real binary under tmux against the test server.
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { skipUnless } from './ci_skip.mjs';

const env = process.env;
const binary = env.FW_BINARY;
const ready = binary && env.FW_TEST_PGHOST && env.FW_TEST_PGPORT;
const skip = skipUnless(ready, 'needs FW_BINARY and the test server (run scripts/test)');

const DATABASE = 'fw_e2e_terminal';
const SOCKET = `fw-e2e-${process.pid}`;
const WIDTH = 120;
const HEIGHT = 36;
const scratch = mkdtempSync(join(tmpdir(), 'fw-e2e-'));

function psql(sql, database = env.FW_TEST_PGDATABASE || 'postgres') {
  execFileSync('psql', ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', env.FW_TEST_PGHOST, '-p', env.FW_TEST_PGPORT,
    '-U', env.FW_TEST_PGUSER, '-d', database, '-c', sql],
  { env: { ...env, PGPASSWORD: env.FW_TEST_PGPASSWORD }, stdio: ['ignore', 'ignore', 'inherit'] });
}

function tmux(...args) {
  return execFileSync('tmux', ['-L', SOCKET, ...args], { encoding: 'utf8' });
}

function connectArgs(port = env.FW_TEST_PGPORT) {
  return ['-s', env.FW_TEST_PGHOST, '-p', String(port), '-u', env.FW_TEST_PGUSER,
    '-P', env.FW_TEST_PGPASSWORD, '-d', DATABASE];
}

const quote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;

let sessions = 0;
// Starts the program in a new tmux window; after it ends the shell prints its status
// and whether the terminal is back in canonical mode with echo.
function start({ stdout } = {}) {
  const name = `s${++sessions}`;
  const redirect = stdout ? ` > ${quote(stdout)}` : '';
  const command = `${[binary, ...connectArgs()].map(quote).join(' ')}${redirect}; ` +
    'echo "EXIT=$?"; stty -a | tr " ;" "\\n\\n" | grep -xE -- "-?(icanon|echo)" | tr "\\n" " "; echo; sleep 600';
  tmux('new-session', '-d', '-s', name, '-x', String(WIDTH), '-y', String(HEIGHT), 'sh', '-c', command);
  return name;
}

const screen = (name) => tmux('capture-pane', '-p', '-t', name);

async function waitFor(name, check, what) {
  const deadline = Date.now() + 15000;
  let text = '';
  while (Date.now() < deadline) {
    text = screen(name);
    const ok = typeof check === 'string' ? text.includes(check)
      : typeof check === 'function' ? check(text) : check.test(text);
    if (ok) return text;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what || check}; the screen:\n${text}`);
}

const pause = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

// Key names as tmux knows them (Down, Escape, C-q); ";" goes as a byte, since tmux
// takes a trailing one as a command separator. After Esc the next key waits, or the
// two would arrive as one Alt+key.
function keys(name, ...list) {
  for (const k of list) {
    if (k === ';') tmux('send-keys', '-t', name, '-H', '3b');
    else tmux('send-keys', '-t', name, k);
    if (k === 'Escape') pause(200);
  }
}

function type(name, text) {
  text.split(/(;)/).filter(Boolean).forEach((part) =>
    part === ';' ? keys(name, ';') : tmux('send-keys', '-t', name, '-l', part));
}

function format(name, what) {
  return tmux('display-message', '-p', '-t', name, what).trim();
}

async function quitAndCheck(name) {
  keys(name, 'C-q');
  const text = await waitFor(name, /EXIT=\d+\n.*\n/, 'the exit status');
  assert.match(text, /EXIT=0/);
  assert.match(text, /(^|\s)icanon echo/m, 'raw mode is off again');
  assert.equal(format(name, '#{alternate_on}'), '0', 'back on the normal screen');
  assert.equal(format(name, '#{mouse_any_flag}'), '0', 'mouse capture is off');
  assert.equal(format(name, '#{cursor_flag}'), '1', 'the cursor shows');
  return text;
}

before(() => {
  if (skip) return;
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`);
  psql(`CREATE DATABASE ${DATABASE}`);
  psql(`
    CREATE TABLE big (id int PRIMARY KEY, name text);
    INSERT INTO big SELECT g, 'name ' || g FROM generate_series(1, 600) g;
    CREATE TABLE doomed (x int);
    CREATE TABLE small (id int, note text);
    INSERT INTO small VALUES (1, 'first'), (2, NULL), (3, 'third');
    CREATE VIEW v_small AS SELECT * FROM small;
    CREATE SCHEMA sales;
    CREATE TABLE sales.orders (order_id int, amount numeric);
    INSERT INTO sales.orders VALUES (1, 9.5);
  `, DATABASE);
});

after(() => {
  try { tmux('kill-server'); } catch { /* no server left */ }
  if (!skip) psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`);
  rmSync(scratch, { recursive: true, force: true });
});

test('first frame, tables and views, search and Enter', { skip }, async () => {
  const s = start();
  const first = await waitFor(s, ' fernwhistle │ ');
  assert.match(first, new RegExp(` fernwhistle │ ${env.FW_TEST_PGHOST}:${DATABASE} │ 4 tables · 1 views `));
  assert.match(first, /Help \[\?\] Quit \[Ctrl\+Q\]/);
  assert.match(first, /▸big {2}600/);
  assert.match(first, / doomed {2}0/);
  assert.match(first, / sales\.orders {2}1/);
  // Nothing is read before a key asks for it.
  assert.match(first, / big ── 0-0 of 600 rows · 0 cols /);

  keys(s, 'Down');
  await waitFor(s, ' doomed ── 0-0 of 0 rows · 0 cols ');
  keys(s, 'Up');
  await waitFor(s, ' big ── 1-500 of 600 rows · 2 cols ');
  keys(s, 'e');
  const views = await waitFor(s, / v_small ── 1-3 of \d+ rows · 2 cols /, 'the view');
  assert.match(views, /▸v_small {2}/);
  assert.doesNotMatch(views, /big {2}600/);
  keys(s, 'q');
  await waitFor(s, ' big ── 1-500 of 600 rows');

  keys(s, '/');
  await waitFor(s, '/ type to filter...');
  type(s, 'ord');
  const found = await waitFor(s, '/ ord█');
  assert.match(found, /▸sales\.orders {2}1/);
  assert.doesNotMatch(found, / small {2}3/);
  assert.match(found, / Clear \[Esc\]/);
  // Enter loads what the Tables list selects, not the entry found.
  keys(s, 'Enter');
  const after = await waitFor(s, ' Search [/]');
  assert.match(after, / big ── 1-500 of 600 rows/);
  assert.match(after, /▸big {2}600/);
  await quitAndCheck(s);
});

test('paging a table of more than 500 rows and the Schema tab', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  keys(s, 'Down', 'Up');
  await waitFor(s, ' big ── 1-500 of 600 rows · 2 cols ');
  keys(s, 'd');
  const second = await waitFor(s, ' big ── 501-600 of 600 rows · 2 cols ');
  assert.match(second, /│ 501 +501 +name 501 /);
  assert.match(second, / Preview \(501,1\) │ id/);
  keys(s, 'd');
  keys(s, 'L');
  await waitFor(s, '(schema definition not available)');
  keys(s, 'H');
  const back = await waitFor(s, ' big ── 501-600 of 600 rows', 'the last page still shown');
  assert.doesNotMatch(back, /schema definition/);
  keys(s, 'u');
  await waitFor(s, ' big ── 1-500 of 600 rows');
  await quitAndCheck(s);
});

test('a query with two result sets, the copy menu and help', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  keys(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  type(s, "select 1 as one, 'x' as two; select 2 as three");
  keys(s, 'C-s');
  const first = await waitFor(s, ' ◀ 1/2 ▶  Result ── 1 rows · 2 cols ');
  assert.match(first, /select 1 as one, 'x' as two; select 2 as three█/);
  keys(s, ']');
  await waitFor(s, ' ◀ 2/2 ▶  Result ── 1 rows · 1 cols ');
  keys(s, 'C-u');
  type(s, 'select * from nope');
  keys(s, 'C-s');
  await waitFor(s, /╭ Error ─[\s\S]*db error/, 'the error text');

  keys(s, 'Escape');
  await waitFor(s, ' big ── 1-500 of 600 rows');
  keys(s, 'c');
  const browseMenu = await waitFor(s, '▸Value (current cell)');
  assert.match(browseMenu, / Copy /);
  assert.match(browseMenu, / All results with headers/);
  assert.doesNotMatch(browseMenu, /CREATE statement/);
  keys(s, 'Escape', 'L', 'c');
  await waitFor(s, 'CREATE statement (SQL)');

  keys(s, '?');
  const help = await waitFor(s, ' HELP ');
  assert.match(help, / Navigation List \(Left side\) /);
  assert.match(help, /Run SQL Query \(in Query tab\) +Ctrl\+S/);
  assert.doesNotMatch(help, /CREATE statement/, 'help covers the copy menu');
  keys(s, '?');
  const gone = await waitFor(s, (text) => !text.includes(' HELP '));
  assert.match(gone, /CREATE statement \(SQL\)/);
  // Ctrl+Q quits with the copy menu open.
  await quitAndCheck(s);
});

test('standard output redirected: the screen still shows, the file stays empty', { skip }, async () => {
  const file = join(scratch, 'stdout.txt');
  const s = start({ stdout: file });
  await waitFor(s, '▸big  600');
  keys(s, 'Down', 'Up');
  await waitFor(s, ' big ── 1-500 of 600 rows');
  await quitAndCheck(s);
  assert.equal(statSync(file).size, 0);
});

test('an unreachable server: status 1 before the terminal is touched', { skip }, async () => {
  const port = await new Promise((resolve) => {
    const srv = createServer().listen(0, '127.0.0.1', () => {
      const { port: p } = srv.address();
      srv.close(() => resolve(p));
    });
  });
  const run = spawnSync(binary, connectArgs(port), { encoding: 'utf8', timeout: 30000 });
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^Error: /);
  assert.doesNotMatch(run.stderr, /\x1b/, 'no terminal sequence was written');
  assert.equal(run.stdout, '');
});

// Last: it drops a table of the scratch database.
test('a table dropped after start: its error on the normal screen, status 0', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  psql('DROP TABLE doomed', DATABASE);
  keys(s, 'Down');
  const text = await waitFor(s, /EXIT=\d+\n.*\n/, 'the exit status');
  assert.match(text, /^db error.*\nEXIT=0/m);
  assert.match(text, /(^|\s)icanon echo/m);
  assert.equal(format(s, '#{alternate_on}'), '0');
  assert.equal(format(s, '#{mouse_any_flag}'), '0');
});
