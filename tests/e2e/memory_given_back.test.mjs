// The memory of large replies goes back to the system, on the plain build (the sanitizer
// brings its own allocator, so glibc's settings show only without it).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { skipUnless } from './ci_skip.mjs';
import { env, sharedServer, freshDatabase, dropDatabase, startWeb, stopWeb, postSql, sleep } from './web_support.mjs';

const DATABASE = 'fw_e2e_memory';
const server = sharedServer();
const skip = skipUnless(env.FW_PLAIN_BINARY && env.FW_TEST_PGHOST && env.FW_TEST_PGPORT,
  'needs FW_PLAIN_BINARY and the test server (run scripts/test)');

before(() => { if (!skip) freshDatabase(server, DATABASE); });
after(() => { if (!skip) dropDatabase(server, DATABASE); });

const residentBytes = (pid) => Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;

// About 33 MB of JSON in many small rows.
const LARGE = `SELECT g AS id, md5(g::text) AS label, repeat('x', 60) AS note FROM generate_series(1, 300000) g`;

test('after several large replies at once the program is about its size before', { skip }, async (t) => {
  const web = await startWeb(server, DATABASE, env.FW_PLAIN_BINARY);
  try {
    // The worker threads and the connection's buffers are in place before the first reading.
    for (let i = 0; i < 4; ++i) assert.equal((await postSql(web, '/api/query', 'SELECT 1 AS one')).status, 200);
    const before = residentBytes(web.proc.pid);

    // At once, so that they are built on different threads.
    const replies = await Promise.all([1, 2, 3, 4].map(() => postSql(web, '/api/query', LARGE)));
    for (const r of replies) assert.equal(r.status, 200, r.body.slice(0, 200));
    const replyBytes = replies[0].body.length;
    assert.ok(replyBytes > 30e6, `reply of ${replyBytes} bytes`);

    // Each reply is freed just after its last byte is written; a program that keeps them
    // (heaps that hold on to freed pages) holds several replies' worth for good.
    const limit = before + replyBytes;
    let after = residentBytes(web.proc.pid);
    for (const deadline = Date.now() + 20000; after > limit && Date.now() < deadline; await sleep(100)) {
      after = residentBytes(web.proc.pid);
    }
    const mb = (n) => (n / 1e6).toFixed(1);
    const figures = `resident ${mb(before)} MB before, ${mb(after)} MB after four ${mb(replyBytes)} MB replies`;
    t.diagnostic(figures);
    assert.ok(after <= limit, figures);
  } finally {
    stopWeb(web);
  }
});
