// Statements that real databases send, through the real binary in both front ends: COPY
// with the client, server notices, the user's own session settings, exports under a
// role's hostile date settings, and a hostile libpq environment.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  env, skip, sharedServer, psql, freshDatabase, dropDatabase, freePort, sleep, startWeb, stopWeb, call, postSql,
} from './web_support.mjs';

const DATABASE = 'fw_e2e_real';
const HOSTILE_DB = 'fw_e2e_real_styled';
const HOSTILE_ROLE = 'fw_e2e_styled';
const HOSTILE_PASSWORD = 'styled-pass';
const SOCKET = `fw-e2e-real-${process.pid}`;
const scratch = mkdtempSync(join(tmpdir(), 'fw-e2e-real-'));
const server = sharedServer();

const REFUSED = 'statement not supported: COPY to or from the client (TO STDOUT, FROM STDIN) is not supported here';

// noisy() raises its notice (with a screen-clearing sequence) only while `loud` is on, so
// a run with notices and one without can show the same screen.
const quietOrLoud = (loud) => `
  CREATE OR REPLACE FUNCTION noisy() RETURNS int LANGUAGE plpgsql AS $$
  BEGIN
    IF ${loud ? 'true' : 'false'} THEN
      RAISE NOTICE 'noisy %', chr(27) || '[2J' || chr(27) || '[31m';
      RAISE WARNING 'warned %', chr(7);
    END IF;
    RETURN 1;
  END $$;`;

before(() => {
  if (skip) return;
  freshDatabase(server, DATABASE, `
    ${quietOrLoud(true)}
    CREATE VIEW noisy_view AS SELECT noisy() AS n;
    CREATE TABLE copy_src AS SELECT g AS n FROM generate_series(1, 3) g;
    CREATE TABLE copy_log (n int);
  `);
});

after(() => {
  try { execFileSync('tmux', ['-L', SOCKET, 'kill-server'], { stdio: 'ignore' }); } catch { /* none left */ }
  if (!skip) {
    dropDatabase(server, DATABASE);
    dropDatabase(server, HOSTILE_DB);
    psql(server, `DROP ROLE IF EXISTS ${HOSTILE_ROLE}`);
  }
  rmSync(scratch, { recursive: true, force: true });
});

// CPU time (user + system, in clock ticks) that the process has used so far.
function cpuTicks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// The process uses next to no CPU over a second: nothing spins after the failure.
async function assertIdle(pid) {
  const start = cpuTicks(pid);
  await sleep(1000);
  const used = cpuTicks(pid) - start;
  assert.ok(used < 30, `the process used ${used} ticks of CPU in a second while idle`);
}

// ---- web front end ----

const COPIES = [
  ['copy copy_src to stdout', 'Statement 1/1 failed:\n---\ncopy copy_src to stdout...'],
  ['copy copy_log from stdin', 'Statement 1/1 failed:\n---\ncopy copy_log from stdin...'],
  ['insert into copy_log values (1); copy copy_src to stdout; insert into copy_log values (3)',
    'Statement 2/3 failed:\n---\n copy copy_src to stdout...'],
];

test('web: COPY with the client fails at once, nothing spins, the next request works', { skip }, async () => {
  const web = await startWeb(server, DATABASE);
  try {
    for (const route of ['/api/query', '/api/script']) {
      for (const [sql, head] of COPIES) {
        psql(server, 'TRUNCATE copy_log', DATABASE);
        const started = Date.now();
        const reply = await call(web, route, {
          method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ sql }),
          signal: AbortSignal.timeout(15000),
        });
        // Generous for a loaded machine: the fault was a reply that never came.
        assert.ok(Date.now() - started < 5000, `${route} ${sql}: ${Date.now() - started} ms`);
        assert.equal(reply.status, 400, reply.body);
        assert.equal(reply.json.error, `${head}\n---\n${REFUSED}`);
        // Statements after the COPY were not sent.
        assert.equal(psql(server, 'SELECT coalesce(string_agg(n::text, \',\'), \'-\') FROM copy_log', DATABASE).trim(),
          sql.startsWith('insert') ? '1' : '-');
        const next = await postSql(web, route, 'select 42 as answer');
        assert.equal(next.status, 200, next.body);
      }
    }
    await assertIdle(web.proc.pid);
    const info = await call(web, '/api/info', { signal: AbortSignal.timeout(5000) });
    assert.equal(info.status, 200);
  } finally {
    stopWeb(web);
  }
});

test('web: notices of statements, of a counted view and of reads never reach standard error', { skip }, async () => {
  psql(server, quietOrLoud(true), DATABASE);
  const web = await startWeb(server, DATABASE);
  try {
    const tables = await call(web, '/api/tables');
    assert.ok(tables.body.includes('noisy_view'), tables.body);
    for (const sql of ['drop table if exists nosuch', 'select noisy()', "do $$begin raise notice 'n'; end$$"]) {
      assert.equal((await postSql(web, '/api/query', sql)).status, 200, sql);
      assert.equal((await postSql(web, '/api/script', sql)).status, 200, sql);
    }
    assert.equal((await call(web, '/api/table/public/noisy_view/data')).status, 200);
    assert.equal((await call(web, '/api/table/public/noisy_view/export/csv')).status, 200);
    await sleep(200);
    assert.equal(web.stderr, '');
  } finally {
    stopWeb(web);
  }
});

test('web: the user\'s own SET works as written; nothing is sent between statements', { skip }, async () => {
  const web = await startWeb(server, DATABASE);
  try {
    const run = await postSql(web, '/api/query',
      "BEGIN; SET LOCAL lock_timeout = '1s'; SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; "
      + 'SHOW transaction_isolation; SHOW lock_timeout; COMMIT; SET extra_float_digits = 3; SHOW extra_float_digits');
    assert.equal(run.status, 200, run.body);
    const cell = (i) => run.json.results[i].rows[0][0];
    assert.deepEqual([cell(3), cell(4), cell(7)], ['serializable', '1s', '3']);
  } finally {
    stopWeb(web);
  }
});

// The role reads dates day first, intervals in the SQL standard form, in a far time zone,
// and floats rounded: its exports must load back exactly under default settings.
test('web: exports load back exactly whatever the role\'s date, interval and zone settings', { skip }, async () => {
  psql(server, `DROP DATABASE IF EXISTS ${HOSTILE_DB} WITH (FORCE)`);
  psql(server, `DROP ROLE IF EXISTS ${HOSTILE_ROLE}`);
  psql(server, `CREATE ROLE ${HOSTILE_ROLE} LOGIN PASSWORD '${HOSTILE_PASSWORD}'`);
  for (const setting of ["datestyle = 'SQL, DMY'", "intervalstyle = 'sql_standard'", "timezone = 'Asia/Kolkata'",
    'extra_float_digits = 0', "bytea_output = 'escape'"]) {
    psql(server, `ALTER ROLE ${HOSTILE_ROLE} SET ${setting}`);
  }
  psql(server, `CREATE DATABASE ${HOSTILE_DB} OWNER ${HOSTILE_ROLE}`);
  psql(server, `
    CREATE TABLE stamps (id int, ts timestamp, tz timestamptz, d date, t time, ttz timetz, iv interval,
                         f8 float8, f4 float4, by bytea, n numeric);
    INSERT INTO stamps VALUES
      (1, '2024-02-29 23:59:59.999999', '2024-02-29 23:59:59.999999+00', '2024-02-03', '23:59:59.999999',
       '12:00:00+05:30', '1 year 2 mons -3 days 04:05:06.789', 0.30000000000000004, 1.0000001, '\\x00ff5c27', 1.50),
      (2, '0044-03-15 12:00:00 BC', '1890-01-01 12:00:00+00', '0044-03-15 BC', '00:00:00',
       '00:00:00-11:30', '-1 years -2 mons +3 days -04:05:06', -0.0, 3.4028235e38, '\\x', -0.001),
      (3, 'infinity', '-infinity', 'infinity', '24:00:00', '24:00:00+14', '0', 'NaN', '-Infinity', '\\x41', 'NaN');
    ALTER TABLE stamps OWNER TO ${HOSTILE_ROLE};`, HOSTILE_DB);
  const web = await startWeb({ ...server, user: HOSTILE_ROLE, password: HOSTILE_PASSWORD }, HOSTILE_DB);
  try {
    // The premise: the role's own session shows day-first dates in its zone.
    const shown = await postSql(web, '/api/query', 'SELECT tz FROM stamps WHERE id = 1');
    assert.equal(shown.json.results[0].rows[0][0], '01/03/2024 05:29:59.999999 IST');

    for (const format of ['sql', 'csv']) {
      const file = join(scratch, `stamps.${format}`);
      const exported = await call(web, `/api/table/public/stamps/export/${format}`);
      assert.equal(exported.status, 200, exported.body);
      writeFileSync(file, exported.body);
      const load = format === 'sql' ? `\\i ${file}` : `\\copy stamps FROM '${file}' WITH (FORMAT csv, HEADER true)`;
      // Loaded by a session of default settings into an empty table of the same name,
      // then compared with the original both ways.
      const out = execFileSync('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-h', server.host, '-p',
        String(server.port), '-U', server.user, '-d', HOSTILE_DB],
      {
        input: `BEGIN;
          ALTER TABLE stamps RENAME TO original;
          CREATE TABLE stamps (LIKE original);
          ${load}
          SELECT 'loaded', count(*) FROM stamps;
          SELECT 'missing', * FROM (TABLE original EXCEPT TABLE stamps) m;
          SELECT 'extra', * FROM (TABLE stamps EXCEPT TABLE original) e;
          ROLLBACK;`,
        env: { ...env, PGPASSWORD: server.password, PGOPTIONS: '-c client_min_messages=warning' },
        encoding: 'utf8',
      });
      assert.equal(out.trim(), 'loaded|3', `${format}:\n${out}\n${exported.body}`);
    }
  } finally {
    stopWeb(web);
  }
});

// ---- a hostile libpq environment ----

// Every variable and file libpq would read, each set to redirect or break the connection.
function hostileEnvironment() {
  const home = join(scratch, 'home');
  execFileSync('mkdir', ['-p', home]);
  const pgpass = join(home, '.pgpass');
  writeFileSync(pgpass, `*:*:*:*:${server.password}\n`);
  chmodSync(pgpass, 0o600);
  return {
    HOME: home,
    PGPASSWORD: server.password,
    PGPASSFILE: pgpass,
    PGHOSTADDR: '127.0.0.2',
    PGSSLMODE: 'require',
    PGOPTIONS: '-c search_path=nowhere -c DateStyle=German',
    PGTZ: 'Pacific/Kiritimati',
    PGDATESTYLE: 'SQL, DMY',
    PGCLIENTENCODING: 'LATIN1',
    PGAPPNAME: 'hostile',
    PGSERVICE: 'no_such_service',
    PGCONNECT_TIMEOUT: '1',
    PGTARGETSESSIONATTRS: 'read-only',
  };
}

const connectArgs = (withPassword) => ['-s', server.host, '-p', String(server.port), '-u', server.user,
  ...(withPassword ? ['-P', server.password] : []), '-d', DATABASE];

// Starts the web UI under the given environment; resolves with its first reply to `sql`.
async function askUnder(extraEnv, sql) {
  const port = await freePort();
  const proc = spawn(env.FW_BINARY, ['--ui', '--listen', String(port), ...connectArgs(true)], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...env, ASAN_OPTIONS: env.ASAN_OPTIONS || 'detect_leaks=0', ...extraEnv },
  });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const web = { proc, base: `http://127.0.0.1:${port}`, exited: null };
  proc.on('exit', (code) => { web.exited = code; });
  try {
    for (const deadline = Date.now() + 30000; Date.now() < deadline && web.exited === null;) {
      try {
        await fetch(`${web.base}/api/info`);
        break;
      } catch { await sleep(100); }
    }
    assert.equal(web.exited, null, `the server ended: ${stderr}`);
    const reply = await postSql(web, '/api/query', sql);
    return { status: reply.status, body: reply.body, stderr };
  } finally {
    proc.kill('SIGKILL');
  }
}

test('a hostile libpq environment changes nothing in either front end', { skip }, async () => {
  const hostile = hostileEnvironment();
  const sql = 'SHOW search_path; SHOW DateStyle; SHOW TimeZone; SHOW client_encoding; SHOW application_name;'
    + 'SELECT inet_server_addr()::text; SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid();'
    + 'SHOW transaction_read_only';
  const clean = await askUnder({}, sql);
  assert.equal(clean.status, 200, clean.body);
  const underHostile = await askUnder(hostile, sql);
  assert.deepEqual(underHostile, clean);

  // Without a password of its own the program sends none: neither PGPASSWORD nor a
  // password file logs it in. The terminal front end fails before touching the terminal.
  const plain = spawnSync(env.FW_BINARY, connectArgs(false), { encoding: 'utf8', timeout: 30000 });
  const redirected = spawnSync(env.FW_BINARY, connectArgs(false),
    { encoding: 'utf8', timeout: 30000, env: { ...env, ...hostile } });
  assert.equal(plain.status, 1, plain.stderr);
  assert.match(plain.stderr, /no password supplied/);
  assert.deepEqual([redirected.status, redirected.stdout, redirected.stderr], [plain.status, plain.stdout, plain.stderr]);
});

// ---- terminal front end ----

const WIDTH = 120;
const HEIGHT = 36;
const tmux = (...args) => execFileSync('tmux', ['-L', SOCKET, ...args], { encoding: 'utf8' });
const quote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;
const screen = (name) => tmux('capture-pane', '-p', '-t', name);

let sessions = 0;
function startTerminal() {
  const name = `r${++sessions}`;
  const command = `${[env.FW_BINARY, ...connectArgs(true)].map(quote).join(' ')}; echo "EXIT=$?"; sleep 600`;
  tmux('new-session', '-d', '-s', name, '-x', String(WIDTH), '-y', String(HEIGHT), 'sh', '-c', command);
  return name;
}

async function waitFor(name, check, what) {
  const deadline = Date.now() + 15000;
  let text = '';
  while (Date.now() < deadline) {
    text = screen(name);
    if (typeof check === 'string' ? text.includes(check) : check.test(text)) return text;
    await sleep(100);
  }
  assert.fail(`timed out waiting for ${what || check}; the screen:\n${text}`);
}

// ";" goes as a byte: tmux takes a trailing one as a command separator.
function type(name, text) {
  for (const part of text.split(/(;)/).filter(Boolean)) {
    if (part === ';') tmux('send-keys', '-t', name, '-H', '3b');
    else tmux('send-keys', '-t', name, '-l', part);
  }
}
const keys = (name, ...list) => list.forEach((k) => tmux('send-keys', '-t', name, k));

// The program's own pid: the child of the pane's shell.
function programPid(name) {
  const shell = tmux('display-message', '-p', '-t', name, '#{pane_pid}').trim();
  const children = readdirSync(`/proc/${shell}/task`)
    .flatMap((task) => readFileSync(`/proc/${shell}/task/${task}/children`, 'utf8').trim().split(/\s+/))
    .filter(Boolean);
  return Number(children[0]);
}

async function quit(name) {
  keys(name, 'C-q');
  const text = await waitFor(name, /EXIT=\d+/, 'the exit status');
  assert.match(text, /EXIT=0/);
}

test('terminal: COPY fails in the Query tab, nothing spins, the next key works', { skip }, async () => {
  const s = startTerminal();
  await waitFor(s, '▸copy_log');
  type(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  for (const [sql, head] of COPIES) {
    keys(s, 'C-u');
    type(s, sql);
    keys(s, 'C-s');
    await waitFor(s, head.split('\n')[0], `the failure of ${sql}`);
    await waitFor(s, 'statement not supported', 'the reason');
  }
  await assertIdle(programPid(s));
  keys(s, 'C-u');
  type(s, 'select 42 as answer');
  keys(s, 'C-s');
  await waitFor(s, /Result ── 1 rows · 1 cols/);
  await quit(s);
});

// Each run connects (the catalog load counts the view), runs statements that raise
// notices when noisy() is loud, and shows their results; the screens must not differ.
async function noticeRun(loud) {
  psql(server, quietOrLoud(loud), DATABASE);
  const s = startTerminal();
  await waitFor(s, '▸copy_log');
  // Made after the catalog load, so both runs list the same tables: the quiet run's drop
  // then finds its table and raises no notice.
  if (!loud) psql(server, 'CREATE TABLE nosuch ()', DATABASE);
  keys(s, 'e', 'Enter');
  await waitFor(s, 'noisy_view ── 1-1 of 1 rows');
  type(s, ';');
  await waitFor(s, 'SELECT * FROM ...;');
  type(s, 'drop table if exists nosuch; select noisy() as n');
  keys(s, 'C-s');
  await waitFor(s, /◀ 1\/2 ▶ {2}Result/);
  keys(s, ']');
  await waitFor(s, /◀ 2\/2 ▶ {2}Result ── 1 rows · 1 cols/);
  await sleep(300);
  const text = screen(s);
  await quit(s);
  return text;
}

test('terminal: notices leave the screen as it is without them', { skip }, async () => {
  const quiet = await noticeRun(false);
  const loud = await noticeRun(true);
  assert.equal(loud, quiet);
  assert.doesNotMatch(loud, /NOTICE|WARNING|warned/);
});
