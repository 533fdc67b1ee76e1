// The terminal UI end to end: the real binary under tmux against the test server.
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binary, connectArgs as connectTo, pause, psql, quote, skip, tmuxServer } from './tmux_support.mjs';

const env = process.env;

const DATABASE = 'fw_e2e_terminal';
const SOCKET = `fw-e2e-${process.pid}`;
const WIDTH = 120;
const HEIGHT = 36;
const scratch = mkdtempSync(join(tmpdir(), 'fw-e2e-'));


const { tmux, screen, waitFor, keys, type, format, pastesBracketed, kill: killTmux } = tmuxServer(SOCKET);

const connectArgs = (port) => connectTo(DATABASE, port);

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

async function quitAndCheck(name) {
  keys(name, 'C-q');
  const text = await waitFor(name, /EXIT=\d+\n.*(icanon|echo)/, 'the exit status');
  assert.match(text, /EXIT=0/);
  assert.match(text, /(^|\s)icanon echo/m, 'raw mode is off again');
  assert.equal(format(name, '#{alternate_on}'), '0', 'back on the normal screen');
  assert.equal(format(name, '#{mouse_any_flag}'), '0', 'mouse capture is off');
  assert.equal(format(name, '#{cursor_flag}'), '1', 'the cursor shows');
  assert.equal(await pastesBracketed(name), false, 'pastes come as typed keys again');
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
    CREATE TABLE w4 (alpha int, beta text, gamma text, delta text);
    INSERT INTO w4 VALUES (1, 'b1', 'g1', 'd1');
    CREATE TABLE x_huge (id int, body text);
    INSERT INTO x_huge VALUES (1, repeat('lorem ipsum ', 900000)), (2, 'short');
    -- A view whose read fails with a message full of escape sequences: red background,
    -- then a new window title.
    CREATE FUNCTION boom() RETURNS int LANGUAGE plpgsql AS
      $f$ BEGIN RAISE EXCEPTION E'\\x1b[41mred alert\\x1b]0;pwned-title\\x07 done'; END $f$;
    CREATE VIEW v_zboom AS SELECT boom() AS x;
  `, DATABASE);
  // Forty columns of six-letter names: far wider than the grid.
  const names = Array.from({ length: 40 }, (_, i) => `col_${String(i + 1).padStart(2, '0')}`);
  psql(`CREATE TABLE w40 (${names.map((n) => `${n} text`).join(', ')});
    INSERT INTO w40 VALUES (${names.map((n) => `'v${n.slice(4)}'`).join(', ')});`, DATABASE);
});

after(() => {
  killTmux();
  if (!skip) psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`);
  rmSync(scratch, { recursive: true, force: true });
});

test('first frame, tables and views, search and Enter', { skip }, async () => {
  const s = start();
  const first = await waitFor(s, ' fernwhistle │ ');
  assert.match(first, new RegExp(` fernwhistle │ ${env.FW_TEST_PGHOST}:${DATABASE} │ 7 tables · 2 views `));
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
  keys(s, 'Escape', '/');
  type(s, 'd');
  // public.doomed and sales.orders hold a "d"; Down highlights the second, Enter opens it.
  await waitFor(s, /▸doomed {2}0[\s\S]* sales\.orders {2}1/, 'two tables found');
  keys(s, 'Down');
  await waitFor(s, '▸sales.orders  1');
  keys(s, 'Enter');
  const opened = await waitFor(s, ' Search [/]');
  assert.match(opened, / sales\.orders ── 1-1 of 1 rows · 2 cols /);
  assert.match(opened, /▸sales\.orders {2}1/, 'the Tables list selects what was opened');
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

test('a pasted script of 400 statements: every key acted on, the first lines shown', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  keys(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  const lines = Array.from({ length: 400 }, (_, i) => `select ${i} as n${i};`);
  const file = join(scratch, 'paste.sql');
  writeFileSync(file, `${lines.join('\n')}\n`);
  // A paste arrives as one key per byte; tmux sends its line feeds as Enter.
  tmux('load-buffer', '-b', 'script', file);
  tmux('paste-buffer', '-b', 'script', '-t', s);
  keys(s, 'C-s');
  // One result set per line: every byte reached the editor.
  const text = await waitFor(s, ' ◀ 1/400 ▶  Result ── 1 rows · 1 cols ');
  assert.match(text, /│select 0 as n0; +│/);
  assert.match(text, /│select 9 as n9; +│/);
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

// Opens a table through the search line: the first entry found for `search`.
async function openTable(name, search, title) {
  keys(name, '/');
  await waitFor(name, '/ type to filter...');
  type(name, search);
  await waitFor(name, `/ ${search}█`);
  keys(name, 'Enter');
  return waitFor(name, title);
}

const previewOf = (text) => (text.match(/ Preview \((\d+),(\d+)\) │ (\w*)/) || []).slice(1);

test('every column reachable one key at a time; wide tables scroll their columns', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  await openTable(s, 'w4', ' w4 ── 1-1 of 1 rows · 4 cols ');
  const four = ['alpha', 'beta', 'gamma', 'delta'];
  await waitFor(s, ' Preview (1,1) │ alpha');
  for (let k = 2; k <= 4; k++) {
    keys(s, 'l');
    await waitFor(s, ` Preview (1,${k}) │ ${four[k - 1]}`);
  }
  keys(s, 'Right');
  pause(200);
  assert.deepEqual(previewOf(screen(s)), ['1', '4', 'delta'], 'Right stops at the last column');
  for (let k = 3; k >= 1; k--) {
    keys(s, 'Left');
    await waitFor(s, ` Preview (1,${k}) │ ${four[k - 1]}`);
  }

  await openTable(s, 'w40', ' w40 ── 1-1 of 1 rows · 40 cols ');
  const header = (text) => text.split('\n').find((line) => /│ +# +col_/.test(line)) || '';
  const first = await waitFor(s, ' Preview (1,1) │ col_01');
  assert.doesNotMatch(header(first), /col_40/, 'not every column fits');
  for (let k = 2; k <= 40; k++) {
    keys(s, 'l');
    const name = `col_${String(k).padStart(2, '0')}`;
    const text = await waitFor(s, ` Preview (1,${k}) │ ${name}`);
    // The selected column is in view, under its own header, with the row numbers kept.
    assert.match(header(text), new RegExp(`│ +# +.*\\b${name}\\b`), `header shows ${name}`);
    assert.match(text, new RegExp(`\\bv${String(k).padStart(2, '0')}\\b`), `cell of ${name} shows`);
  }
  const end = screen(s);
  assert.doesNotMatch(header(end), /col_01/, 'the first columns scrolled away');
  assert.match(end, / w40 ── 1-1 of 1 rows · 40 cols /, 'the title counts all columns');
  await quitAndCheck(s);
});

test('a 10 MB cell under the cursor', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  await openTable(s, 'huge', ' x_huge ── 1-2 of 2 rows · 2 cols ');
  keys(s, 'l');
  const text = await waitFor(s, ' Preview (1,2) │ body');
  assert.match(text, /│lorem ipsum lorem ipsum lorem ipsum/, 'the preview shows the start of the value');
  // Keys go on being answered with the cursor on it.
  keys(s, 'k');
  await waitFor(s, /Preview \(2,2\) │ body[\s\S]*│short/, 'the second row');
  keys(s, 'i');
  await waitFor(s, ' Preview (1,2) │ body');
  await quitAndCheck(s);
});

test('a server message with escape sequences ends the loop: title and colours unchanged', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  const title = format(s, '#{pane_title}');
  keys(s, 'e');
  await waitFor(s, '▸v_small');
  keys(s, 'Down');
  const text = await waitFor(s, /EXIT=\d+\n.*(icanon|echo)/, 'the exit status');
  assert.match(text, /^db error: ERROR: .*red alert.*pwned-title.* done\nEXIT=1/m);
  assert.equal(format(s, '#{pane_title}'), title, 'the window title is unchanged');
  const coloured = tmux('capture-pane', '-p', '-e', '-t', s);
  const line = coloured.split('\n').find((l) => l.includes('red alert'));
  assert.doesNotMatch(line, /\x1b\[[0-9;]*41/, 'no red background');
  assert.doesNotMatch(line, /\x1b\[(?!0?m)[0-9;]*m/, 'no colour at all on the error line');
});

test('a backend killed while the screen is up: the frame is whole after the next key', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  keys(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  type(s, 'select pg_sleep(20)');
  keys(s, 'C-s');
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const out = execFileSync('psql', ['-X', '-qAt', '-h', env.FW_TEST_PGHOST, '-p', env.FW_TEST_PGPORT,
      '-U', env.FW_TEST_PGUSER, '-d', DATABASE, '-c',
      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE query = 'select pg_sleep(20)'"],
    { env: { ...env, PGPASSWORD: env.FW_TEST_PGPASSWORD }, encoding: 'utf8' });
    if (out.trim() !== '0') break;
    pause(100);
  }
  await waitFor(s, /╭ Error ─/, 'the failed run');
  keys(s, 'Escape');
  const text = await waitFor(s, ' big ── 1-500 of 600 rows', 'the next frame');
  const lines = text.split('\n').slice(0, HEIGHT);
  assert.doesNotMatch(text, /connection error/, 'the console line is drawn over');
  // Every line between the outer box's corners starts and ends with its border.
  for (let y = 2; y < HEIGHT - 2; y++) assert.match(lines[y], /^ │.*│\s*$/, `line ${y}: ${lines[y]}`);
  await quitAndCheck(s);
});

// Starts the program through a shell that keeps the terminal settings from before and
// after, with the program's pid in a file (the inner shell execs it).
function startForSignal(tag) {
  const name = `s${++sessions}`;
  const dir = join(scratch, tag);
  execFileSync('mkdir', ['-p', dir]);
  const run = `sh -c 'echo $$ > ${dir}/pid; exec "$0" "$@"' ${[binary, ...connectArgs()].map(quote).join(' ')}`;
  const command = `stty -a > ${dir}/before; ${run}; echo "EXIT=$?"; stty -a > ${dir}/after; echo DONE; sleep 600`;
  tmux('new-session', '-d', '-s', name, '-x', String(WIDTH), '-y', String(HEIGHT), 'sh', '-c', command);
  return { name, dir };
}

test('SIGTERM, SIGHUP, SIGINT and SIGQUIT give the terminal back, also during a running statement', { skip }, async () => {
  const cases = [
    { signal: 'SIGTERM', status: 143 },
    { signal: 'SIGHUP', status: 129 },
    { signal: 'SIGINT', status: 130 },
    { signal: 'SIGQUIT', status: 131 },
    { signal: 'SIGQUIT', status: 131, sleeping: true },
    { signal: 'SIGTERM', status: 143, sleeping: true },
    { signal: 'SIGINT', status: 130, sleeping: true },
  ];
  for (const [i, c] of cases.entries()) {
    const what = `${c.signal}${c.sleeping ? ' during pg_sleep' : ''}`;
    const { name, dir } = startForSignal(`signal${i}`);
    await waitFor(name, '▸big  600');
    keys(name, 'Down', 'Up');
    await waitFor(name, ' big ── 1-500 of 600 rows');
    if (c.sleeping) {
      keys(name, ';');
      type(name, 'select pg_sleep(15)');
      keys(name, 'C-s');
      pause(500);
    }
    process.kill(Number(readFileSync(join(dir, 'pid'), 'utf8')), c.signal);
    const text = await waitFor(name, /EXIT=\d+\nDONE/, `the exit status after ${what}`);
    assert.match(text, new RegExp(`EXIT=${c.status}\\b`), what);
    assert.equal(readFileSync(join(dir, 'after'), 'utf8'), readFileSync(join(dir, 'before'), 'utf8'),
      `stty -a after ${what}`);
    assert.equal(format(name, '#{alternate_on}'), '0', `normal screen after ${what}`);
    assert.equal(format(name, '#{mouse_any_flag}'), '0', `mouse capture off after ${what}`);
    assert.equal(format(name, '#{cursor_flag}'), '1', `cursor shown after ${what}`);
    assert.equal(await pastesBracketed(name), false, `bracketed paste off after ${what}`);
    tmux('kill-session', '-t', name);
  }
});

// Last: it drops a table of the scratch database.
test('a table dropped after start: its error on the normal screen, status 1', { skip }, async () => {
  const s = start();
  await waitFor(s, '▸big  600');
  psql('DROP TABLE doomed', DATABASE);
  keys(s, 'Down');
  const text = await waitFor(s, /EXIT=\d+\n.*(icanon|echo)/, 'the exit status');
  assert.match(text, /^db error.*\nEXIT=1/m);
  assert.match(text, /(^|\s)icanon echo/m);
  assert.equal(format(s, '#{alternate_on}'), '0');
  assert.equal(format(s, '#{mouse_any_flag}'), '0');
});
