// Faults under the real program: a database server that stops and starts again, a
// connection killed mid-query in both front ends, clients that go away or read slowly.
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { connect } from 'node:net';
import {
  skip, sharedServer, psql, freshDatabase, dropDatabase, privateServer, startWeb, stopWeb, call, postSql,
  assertServing, sleep, env,
} from './web_support.mjs';

const DATABASE = 'fw_e2e_faults';
// About 20 MB as CSV: far more than the socket buffers of both ends hold.
const BIG_ROWS = 100000;
const PAD = 'x'.repeat(200);
const shared = sharedServer();
const started = [];

// The view `slow` sleeps for the delay in `knob` on every read: 0 while a catalog is
// loaded (it counts the view's rows), long while a test wants a read to kill.
const SETUP = `
  CREATE TABLE knob (delay float8);
  INSERT INTO knob VALUES (0);
  CREATE VIEW slow AS SELECT 1 AS id, pg_sleep((SELECT delay FROM knob)) IS NULL AS slept;
  CREATE TABLE big (id int, name text);
  INSERT INTO big SELECT g, 'row ' || g || ' ${PAD}' FROM generate_series(1, ${BIG_ROWS}) g;
`;

const setDelay = (seconds) => psql(shared, `UPDATE knob SET delay = ${seconds}`, DATABASE);

// Waits until a statement reading `slow` runs on the server, then terminates its backend.
async function killSlowRead() {
  const find = `SELECT pid FROM pg_stat_activity WHERE datname = '${DATABASE}' AND state = 'active'
    AND query ILIKE '%slow%' AND pid <> pg_backend_pid()`;
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    const pids = psql(shared, find).trim();
    if (pids) {
      psql(shared, `SELECT pg_terminate_backend(pid) FROM (${find}) s`);
      return;
    }
    await sleep(50);
  }
  assert.fail('no read of the slow view came to the server');
}

async function web() {
  const w = await startWeb(shared, DATABASE);
  started.push(w);
  return w;
}

before(() => {
  if (skip) return;
  freshDatabase(shared, DATABASE, SETUP);
});

after(() => {
  started.forEach(stopWeb);
  try { execFileSync('tmux', ['-L', SOCKET, 'kill-server'], { stdio: 'ignore' }); } catch { /* none */ }
  if (!skip) dropDatabase(shared, DATABASE);
});

test('database stopped and started again under a running web server', { skip }, async () => {
  const pg = privateServer('fw_e2e_restart');
  try {
    psql(pg, 'CREATE TABLE t (id int, name text); INSERT INTO t VALUES (1, \'one\'), (2, \'two\')', pg.database);
    pg.pause();
    const w = await startWeb(pg, pg.database);
    started.push(w);
    assert.match(w.stderr, /^Warning: connection failed: [\s\S]+\. Server will retry on API calls\.\n/);

    // Down before any catalog was loaded: 503 error objects (200 for info and tables).
    const info = await call(w, '/api/info');
    assert.equal(info.status, 200);
    assert.equal(typeof info.json.error, 'string');
    const down = [
      ['GET', '/api/tables', 200],
      ['GET', '/api/table/public/t/data', 503],
      ['GET', '/api/table/public/t/schema', 503],
      ['GET', '/api/table/public/t/export/csv', 503],
      ['POST', '/api/query', 503],
      ['POST', '/api/script', 503],
    ];
    for (const [method, path, status] of down) {
      const r = method === 'GET' ? await call(w, path) : await postSql(w, path, 'select 1');
      assert.equal(r.status, status, `${method} ${path}: ${r.body}`);
      assert.deepEqual(Object.keys(r.json), ['error'], `${method} ${path}: ${r.body}`);
      assert.ok(r.json.error.length > 0);
    }

    pg.resume();
    const data = await call(w, '/api/table/public/t/data');
    assert.equal(data.status, 200, data.body);
    assert.deepEqual(data.json.rows, [['1', 'one'], ['2', 'two']]);

    // Down with a catalog in memory: reads 500, statement runs 400, catalog routes go on.
    pg.pause();
    const reads = [
      ['GET', '/api/table/public/t/data', 500],
      ['GET', '/api/table/public/t/export/json', 500],
      ['POST', '/api/query', 400],
      ['POST', '/api/script', 400],
    ];
    for (const [method, path, status] of reads) {
      const r = method === 'GET' ? await call(w, path) : await postSql(w, path, 'select 1');
      assert.equal(r.status, status, `${method} ${path}: ${r.body}`);
      assert.deepEqual(Object.keys(r.json), ['error'], `${method} ${path}: ${r.body}`);
    }
    const tables = await call(w, '/api/tables');
    assert.equal(tables.status, 200);
    assert.deepEqual(tables.json.tables.map((t) => t.name), ['t']);
    assert.equal((await call(w, '/api/table/public/t/schema')).status, 200);

    pg.resume();
    const again = await postSql(w, '/api/query', 'select name from t order by id');
    assert.equal(again.status, 200, again.body);
    assert.deepEqual(again.json.results[0].rows, [['one'], ['two']]);
    assert.equal((await call(w, '/api/table/public/t/export/csv')).body, 'id,name\n1,one\n2,two\n');
    assert.equal(w.exited, null, 'the same process served throughout');
    stopWeb(w);
  } finally {
    pg.stop();
  }
});

test('web: a connection killed mid-query answers an error object', { skip }, async () => {
  const w = await web();
  setDelay(60);
  try {
    const cases = [
      [() => postSql(w, '/api/query', 'select * from slow'), 400],
      [() => postSql(w, '/api/script', 'select 1; select * from slow'), 400],
      [() => call(w, '/api/table/public/slow/data'), 500],
      [() => call(w, '/api/table/public/slow/export/sql'), 500],
    ];
    for (const [send, status] of cases) {
      const pending = send();
      await killSlowRead();
      const r = await pending;
      assert.equal(r.status, status, r.body);
      assert.deepEqual(Object.keys(r.json), ['error']);
      assert.match(r.json.error, /terminat/i);
    }
  } finally {
    setDelay(0);
  }
  const ok = await postSql(w, '/api/query', 'select * from slow');
  assert.deepEqual(ok.json.results[0].rows, [['1', 'false']]);
  await assertServing(assert, w);
});

// Reads `bytes` of a reply and then drops the connection.
function dropAfter(w, path, bytes) {
  return new Promise((resolve, reject) => {
    let got = 0;
    const socket = connect(w.port, '127.0.0.1', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`));
    socket.on('data', (d) => {
      got += d.length;
      if (got >= bytes) { socket.resetAndDestroy(); resolve(got); }
    });
    socket.on('error', reject);
    if (bytes === 0) setTimeout(() => { socket.resetAndDestroy(); resolve(0); }, 100);
  });
}

test('clients that go away in the middle of a large export', { skip }, async () => {
  const w = await web();
  const path = `/api/table/public/big/export/json?limit=${BIG_ROWS}`;
  // Before the reply is built, after its first bytes, and deep into its body.
  await dropAfter(w, path, 0);
  await dropAfter(w, path, 1);
  await dropAfter(w, path, 1 << 20);
  await Promise.all([1, 2, 3].map(() => dropAfter(w, path, 256 << 10)));
  const whole = await call(w, path);
  assert.equal(whole.status, 200);
  assert.equal(whole.json.length, BIG_ROWS);
  assert.deepEqual(whole.json[BIG_ROWS - 1], { id: String(BIG_ROWS), name: `row ${BIG_ROWS} ${PAD}` });
  await assertServing(assert, w);
});

// The body of a chunked reply, and whether its last (empty) chunk came.
function dechunk(bytes) {
  const parts = [];
  let at = 0;
  for (;;) {
    const eol = bytes.indexOf('\r\n', at);
    if (eol < 0) return { body: Buffer.concat(parts).toString('utf8'), complete: false };
    const size = parseInt(bytes.subarray(at, eol).toString('latin1'), 16);
    if (size === 0) return { body: Buffer.concat(parts).toString('utf8'), complete: true };
    parts.push(bytes.subarray(eol + 2, eol + 2 + size));
    at = eol + 2 + size + 2;
  }
}

// Waits until `check` holds, for at most 20 s.
async function until(check, what) {
  const deadline = Date.now() + 20000;
  while (!check()) {
    if (Date.now() > deadline) assert.fail(`no ${what}`);
    await sleep(10);
  }
}

test('a slow reader of a large reply holds back no other request', { skip }, async () => {
  const w = await web();
  const socket = connect(w.port, '127.0.0.1');
  const chunks = [];
  socket.on('data', (d) => { chunks.push(d); socket.pause(); });
  // A reset shows as the export closed too early.
  socket.on('error', () => {});
  socket.write(`GET /api/table/public/big/export/csv?limit=${BIG_ROWS} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
  let closed = false;
  const ended = new Promise((resolve) => socket.on('close', () => { closed = true; resolve(); }));
  await until(() => chunks.length > 0, 'first bytes of the export');

  // The reader takes a piece at a time and only once each query is answered: a query that
  // waited for it would be answered only once the server had given the export up.
  for (let i = 0; i < 10; i++) {
    const taken = chunks.length;
    const r = await postSql(w, '/api/query', 'select count(*) from big');
    assert.deepEqual(r.json.results[0].rows, [[String(BIG_ROWS)]]);
    assert.ok(socket.isPaused() && chunks.length === taken, 'the reader took more meanwhile');
    socket.resume();
    await until(() => chunks.length > taken || closed, 'next piece of the export');
    assert.ok(!closed, 'the export was given up while the query waited for its reader');
  }
  socket.on('data', () => socket.resume());
  socket.resume();
  await ended;
  const reply = Buffer.concat(chunks);
  const split = reply.indexOf('\r\n\r\n');
  const head = reply.subarray(0, split).toString('utf8');
  assert.match(head, /^HTTP\/1\.1 200/);
  // A large file streams as it is read: chunked, and whole only with its last chunk.
  assert.match(head, /\r\ntransfer-encoding: chunked/i);
  const { body, complete } = dechunk(reply.subarray(split + 4));
  assert.ok(complete, 'the last chunk never came');
  const lines = body.split('\n');
  assert.equal(lines.length, BIG_ROWS + 2);
  assert.equal(lines[BIG_ROWS], `${BIG_ROWS},row ${BIG_ROWS} ${PAD}`);
  await assertServing(assert, w);
});

// The terminal front end under tmux, on a private tmux socket.
const SOCKET = `fw-e2e-faults-${process.pid}`;
const tmux = (...args) => execFileSync('tmux', ['-L', SOCKET, ...args], { encoding: 'utf8' });
const quote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;
const screen = (name) => tmux('capture-pane', '-p', '-J', '-t', name);

async function waitFor(name, check, what) {
  const deadline = Date.now() + 20000;
  let text = '';
  while (Date.now() < deadline) {
    text = screen(name);
    if (typeof check === 'string' ? text.includes(check) : check.test(text)) return text;
    await sleep(100);
  }
  assert.fail(`timed out waiting for ${what || check}; the screen:\n${text}`);
}

test('terminal: a killed editor run shows its failure, a killed table load ends the loop', { skip }, async () => {
  const args = [env.FW_BINARY, '-s', shared.host, '-p', shared.port, '-u', shared.user, '-P', shared.password,
    '-d', DATABASE];
  const command = `${args.map(quote).join(' ')}; echo "EXIT=$?"; ` +
    'stty -a | tr " ;" "\\n\\n" | grep -xE -- "-?(icanon|echo)" | tr "\\n" " "; echo; sleep 600';
  tmux('new-session', '-d', '-s', 'faults', '-x', '120', '-y', '36', 'sh', '-c', command);
  await waitFor('faults', '▸big  ');
  setDelay(60);
  try {
    tmux('send-keys', '-t', 'faults', '-H', '3b');  // ";": the Query tab
    await waitFor('faults', 'SELECT * FROM ...');
    tmux('send-keys', '-t', 'faults', '-l', 'select * from slow');
    tmux('send-keys', '-t', 'faults', 'C-s');
    await killSlowRead();
    await waitFor('faults', /╭ Error ─[\s\S]*terminat/i, 'the failure text');

    // The UI goes on.
    tmux('send-keys', '-t', 'faults', 'C-u');
    tmux('send-keys', '-t', 'faults', '-l', 'select 41 + 1 as answer');
    tmux('send-keys', '-t', 'faults', 'C-s');
    await waitFor('faults', /Result ── 1 rows · 1 cols[\s\S]*42/, 'the next result');

    // Esc back to Browse, then "e" loads the Views list's first entry: the slow view.
    // The "e" goes once the Browse tab shows big: sent with the Esc, the two would
    // read as one Alt+e.
    tmux('send-keys', '-t', 'faults', 'Escape');
    await waitFor('faults', '╭ big ── 1-500 of', 'the Browse tab after Escape');
    tmux('send-keys', '-t', 'faults', 'e');
    await killSlowRead();
    const text = await waitFor('faults', /EXIT=\d+\n.*\n/, 'the exit status');
    assert.match(text, /terminat.*\n(.*\n)*EXIT=1/i);
    assert.match(text, /(^|\s)icanon echo/m, 'raw mode is off again');
    const flag = (f) => tmux('display-message', '-p', '-t', 'faults', f).trim();
    assert.equal(flag('#{alternate_on}'), '0');
    assert.equal(flag('#{mouse_any_flag}'), '0');
    assert.equal(flag('#{cursor_flag}'), '1');
  } finally {
    setDelay(0);
  }
});
