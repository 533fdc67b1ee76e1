// Helpers for the tests that run the real web server: ports, the program, raw HTTP,
// psql, and a private PostgreSQL server for the tests that stop one.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { skipUnless } from './ci_skip.mjs';

export const env = process.env;
const ready = env.FW_BINARY && env.FW_TEST_PGHOST && env.FW_TEST_PGPORT;
export const skip = skipUnless(ready, 'needs FW_BINARY and the test server (run scripts/test)');

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The shared test server's coordinates, in the form the helpers below take.
export const sharedServer = () => ({
  host: env.FW_TEST_PGHOST, port: env.FW_TEST_PGPORT, user: env.FW_TEST_PGUSER, password: env.FW_TEST_PGPASSWORD,
});

export function psql(server, sql, database = 'postgres') {
  return execFileSync('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-h', server.host, '-p',
    String(server.port), '-U', server.user, '-d', database, '-c', sql],
  { env: { ...env, PGPASSWORD: server.password, PGOPTIONS: '-c client_min_messages=warning' }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
}

export function freshDatabase(server, name, setupSql) {
  psql(server, `DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);
  psql(server, `CREATE DATABASE ${name}`);
  if (setupSql) psql(server, setupSql, name);
}

export const dropDatabase = (server, name) => psql(server, `DROP DATABASE IF EXISTS ${name} WITH (FORCE)`);

// A PostgreSQL server of the test's own, which it may stop and start again.
export function privateServer(database) {
  const dir = mkdtempSync(join(tmpdir(), 'fw-e2e-pg-'));
  const pgServer = (...args) => execFileSync('bash', [join(root, 'scripts', 'pg-server'), ...args],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  pgServer('start', dir, database);
  const vars = Object.fromEntries([...readFileSync(join(dir, 'env'), 'utf8').matchAll(/export (\w+)=(.*)/g)]
    .map((m) => [m[1], m[2]]));
  return {
    host: vars.FW_TEST_PGHOST, port: vars.FW_TEST_PGPORT, user: vars.FW_TEST_PGUSER,
    password: vars.FW_TEST_PGPASSWORD, database,
    pause: () => pgServer('pause', dir),
    resume: () => pgServer('resume', dir),
    stop: () => pgServer('stop', dir),
  };
}

export function freePort() {
  return new Promise((resolve) => {
    const srv = createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts `fernwhistle --ui` (the sanitized build unless `binary` names another) on a free
// loopback port and waits until it answers.
export async function startWeb(server, database, binary = env.FW_BINARY) {
  const port = await freePort();
  const proc = spawn(binary, ['--ui', '--listen', String(port), '-s', server.host, '-p', String(server.port),
    '-u', server.user, '-P', server.password, '-d', database], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...env, ASAN_OPTIONS: env.ASAN_OPTIONS || 'detect_leaks=0' },
  });
  const web = { proc, port, base: `http://127.0.0.1:${port}`, stdout: '', stderr: '', exited: null };
  proc.stdout.on('data', (d) => { web.stdout += d; });
  proc.stderr.on('data', (d) => { web.stderr += d; });
  proc.on('exit', (code, signal) => { web.exited = { code, signal }; });
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline && !web.exited) {
    try {
      await fetch(`${web.base}/api/info`);
      return web;
    } catch { await sleep(100); }
  }
  throw new Error(`the web server did not start: ${JSON.stringify(web.exited)} ${web.stderr}`);
}

// A scratch database with `fixture`, `fernwhistle --ui` on it and a browser from
// `launch()`, as `session.server` and `session.browser` (`extra` goes along);
// `session.close` ends them all, also when the set-up fails half way.
export async function webSession({ pg, database, fixture }, launch, extra = {}) {
  const session = { server: null, browser: null, ...extra };
  session.close = async () => {
    try {
      await session.browser?.close();
    } finally {
      stopWeb(session.server);
      dropDatabase(pg, database);
    }
  };
  try {
    freshDatabase(pg, database, fixture);
    session.server = await startWeb(pg, database);
    session.browser = await launch(session);
  } catch (e) {
    await session.close();
    throw e;
  }
  return session;
}

export function stopWeb(web) {
  if (web && !web.exited) web.proc.kill('SIGKILL');
}

// fetch that returns status, headers and the body as text (and parsed when JSON).
export async function call(web, path, init = {}) {
  const reply = await fetch(web.base + path, init);
  const body = await reply.text();
  let json;
  if ((reply.headers.get('content-type') || '').startsWith('application/json')) json = JSON.parse(body);
  return { status: reply.status, headers: reply.headers, body, json };
}

export const postSql = (web, route, sql) => call(web, route, {
  method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ sql }),
});

// Sends raw bytes and reads until the server closes (or `timeout` passes). Gives the
// whole reply as a Buffer and the status of its first line (0 when there is none).
export function raw(web, bytes, { timeout = 10000 } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    const socket = connect(web.port, '127.0.0.1');
    const finish = (reason) => {
      socket.destroy();
      const data = Buffer.concat(chunks);
      const m = /^HTTP\/1\.[01] (\d{3})/.exec(data.toString('latin1'));
      resolve({ data, text: data.toString('latin1'), status: m ? Number(m[1]) : 0, reason });
    };
    const timer = setTimeout(() => finish('timeout'), timeout);
    socket.on('connect', () => socket.end(bytes));
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', (e) => { clearTimeout(timer); finish(e.code); });
    socket.on('close', () => { clearTimeout(timer); finish('closed'); });
  });
}

// The server still serves: an API route and the page both answer.
export async function assertServing(assert, web) {
  assert.equal(web.exited, null, `the server ended: ${web.stderr}`);
  const info = await call(web, '/api/info');
  assert.equal(info.status, 200);
  assert.equal(info.json.error, null, info.body);
  const page = await call(web, '/');
  assert.equal(page.status, 200);
}

// Takes `lockSql` (e.g. LOCK TABLE ... IN ACCESS EXCLUSIVE MODE) in an open
// transaction of its own psql session, so that reads of that table wait until
// `release` commits. Resolves once the lock is held.
export function holdLock(server, database, lockSql) {
  const proc = spawn('psql', ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-h', server.host, '-p',
    String(server.port), '-U', server.user, '-d', database], {
    stdio: ['pipe', 'pipe', 'inherit'], env: { ...env, PGPASSWORD: server.password },
  });
  const ended = new Promise((resolve) => proc.on('exit', resolve));
  const held = new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      if (out.includes('lock held')) resolve();
    });
    ended.then((code) => reject(new Error(`psql ended (${code}) before the lock was held`)));
  });
  proc.stdin.write(`BEGIN;\n${lockSql};\n\\echo lock held\n`);
  return held.then(() => ({
    release: async () => {
      if (proc.exitCode === null) proc.stdin.end('COMMIT;\n');
      await ended;
    },
  }));
}

// Waits until a backend of `database` waits for a lock in a statement that
// contains `text` (how a test sees that a request reached a held lock).
export async function lockWaiter(server, database, text, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  const like = text.replaceAll("'", "''");
  for (;;) {
    const count = psql(server, `SELECT count(*) FROM pg_stat_activity WHERE datname = '${database}'
      AND wait_event_type = 'Lock' AND position('${like}' in query) > 0`).trim();
    if (count !== '0') return;
    if (Date.now() > deadline) throw new Error(`no statement with ${text} waited for the lock`);
    await sleep(50);
  }
}
