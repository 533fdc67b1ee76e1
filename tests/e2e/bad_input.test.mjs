// Bad input against the running web server: broken HTTP, oversized heads and bodies,
// invalid UTF-8, awkward names and SQL quoting. Every request gets a clear status and
// the server goes on serving. Needs FW_BINARY and the FW_TEST_PG* variables.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  skip, sharedServer, psql, freshDatabase, dropDatabase, startWeb, stopWeb, raw, call, postSql, assertServing,
} from './web_support.mjs';

const DATABASE = 'fw_e2e_bad_input';
const shared = sharedServer();
let web;

before(async () => {
  if (skip) return;
  freshDatabase(shared, DATABASE, `
    CREATE TABLE t (id int, name text);
    INSERT INTO t VALUES (1, 'one'), (2, 'two');
    CREATE SCHEMA "s""q";
    CREATE TABLE "s""q"."we""ird'name" ("co""l" text, "a,b" text);
    INSERT INTO "s""q"."we""ird'name" VALUES ('x"y', 'it''s'), (E'line\\nfeed', 'null');
    CREATE TABLE "line
feed" (x int);
    CREATE TABLE "tab\there" (x int);
    CREATE TABLE "bell${'\u0007'}" (x int);
    CREATE TABLE "ünï cødé ✓" (x int);
    INSERT INTO "ünï cødé ✓" VALUES (7);
  `);
  web = await startWeb(shared, DATABASE);
});

after(() => {
  stopWeb(web);
  if (!skip) dropDatabase(shared, DATABASE);
});

const json = (body, extra = '') => Buffer.concat([
  Buffer.from(`POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n${extra}` +
    `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n`),
  Buffer.isBuffer(body) ? body : Buffer.from(body),
]);
const get = (target) => Buffer.concat([Buffer.from('GET '), Buffer.isBuffer(target) ? target : Buffer.from(target),
  Buffer.from(' HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')]);
const bodyOf = (reply) => reply.text.slice(reply.text.indexOf('\r\n\r\n') + 4);
const deep = (open, inner, close, depth) => open.repeat(depth) + inner + close.repeat(depth);

// [what, request bytes, status, start of the reply body]
const CASES = [
  ['not HTTP at all', 'GARBAGE\r\n\r\n', 400, 'Bad request'],
  ['a header without a colon', 'GET / HTTP/1.1\r\nHost\r\n\r\n', 400, 'Bad request'],
  ['an unknown HTTP version', 'GET / HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n', 400, 'Bad request'],
  ['bare line feeds', 'GET /api/info HTTP/1.1\nHost: 127.0.0.1\n\n', 400, 'Bad request'],
  ['a NUL in a header value', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\x00y\r\n\r\n', 400, 'Bad request'],
  ['a Content-Length that is no number',
    'POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: abc\r\n\r\n', 400, 'Bad request'],
  ['two Content-Lengths',
    'POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd',
    400, 'Bad request'],
  ['Content-Length and chunked together',
    'POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 4\r\n' +
    'Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n', 400, 'Bad request'],
  ['a broken chunk',
    'POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n',
    400, 'Failed to buffer the request body: '],
  ['a header of 100 kB', `GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ${'a'.repeat(100000)}\r\n\r\n`, 431, 'Bad request'],
  ['a target of 70 kB', `GET /${'a'.repeat(70000)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 431, 'Bad request'],
  ['a body announced over the limit', 'POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n' +
    'Content-Length: 10485761\r\n\r\n', 413, 'Failed to buffer the request body: length limit exceeded'],
  ['a chunked body over the limit', Buffer.concat([
    Buffer.from('POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n'),
    ...Array.from({ length: 11 }, () => Buffer.from(`100000\r\n${' '.repeat(0x100000)}\r\n`)), Buffer.from('0\r\n\r\n')]),
  413, 'Failed to buffer the request body: length limit exceeded'],
  ['raw 0xFF in a schema', get(Buffer.from([...Buffer.from('/api/table/'), 0xff, ...Buffer.from('/t/data')])),
    400, 'Invalid URL: Invalid UTF-8 in `schema`'],
  ['%FF in a schema', get('/api/table/%FF/t/data'), 400, 'Invalid URL: Invalid UTF-8 in `schema`'],
  ['a broken sequence in a name', get('/api/table/public/%C3%28/export/csv'), 400, 'Invalid URL: Invalid UTF-8 in `name`'],
  ['an overlong NUL in a format', get('/api/table/public/t/export/%C0%80'), 400, 'Invalid URL: Invalid UTF-8 in `format`'],
  ['an encoded surrogate in a name', get('/api/table/public/%ED%A0%80/data'), 400, 'Invalid URL: Invalid UTF-8 in `name`'],
  ['%00 in a name', get('/api/table/public/t%00/data'), 404, '{"error":"Table not found"}'],
  ['raw 0xFF in a static path', get(Buffer.from([0x2f, 0xff, 0xfe])), 200, '<!doctype html>'],
  ['%FF as a limit', get('/api/table/public/t/data?limit=%FF'), 400,
    'Failed to deserialize query string: invalid digit found in string'],
  ['raw 0xFF as an offset', get(Buffer.from([...Buffer.from('/api/table/public/t/data?offset='), 0xff])), 400,
    'Failed to deserialize query string: invalid digit found in string'],
  ['a cut percent escape', get('/api/table/public/t/export/csv?limit=1%2'), 400,
    'Failed to deserialize query string: invalid digit found in string'],
  ['invalid UTF-8 in an ignored key', get('/api/table/public/t/data?%FF%FE=1&limit=1'), 200, '{"columns":["id","name"],"limit":1'],
  ['raw 0xFF in a JSON string', json(Buffer.from([...Buffer.from('{"sql":"'), 0xff, ...Buffer.from('"}')])),
    400, 'Failed to parse the request body as JSON: '],
  ['a lone surrogate escape in JSON', json('{"sql":"\\ud800"}'), 400, 'Failed to parse the request body as JSON: '],
  ['a JSON body cut short', json('{"sql":"select'), 400, 'Failed to parse the request body as JSON: '],
  ['JSON with trailing bytes', json('{"sql":"select 1"} x'), 400, 'Failed to parse the request body as JSON: '],
  ['arrays nested a million deep', json(deep('[', '', ']', 1000000)), 422,
    'Failed to deserialize the JSON body into the target type: '],
  ['objects nested a million deep', json(deep('{"a":', '1', '}', 1000000)), 422,
    'Failed to deserialize the JSON body into the target type: '],
  ['a JSON body sent as text/plain', Buffer.from('POST /api/query HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n' +
    'Content-Length: 16\r\n\r\n{"sql":"select"}'), 415, 'Expected request with `Content-Type: application/json`'],
];

test('malformed, oversized and invalid requests get a clear status', { skip }, async () => {
  for (const [what, bytes, status, start] of CASES) {
    const reply = await raw(web, bytes, { timeout: 30000 });
    assert.equal(reply.status, status, `${what}: ${reply.text.slice(0, 300)}`);
    assert.ok(bodyOf(reply).startsWith(start), `${what}: ${bodyOf(reply).slice(0, 300)}`);
  }
  await assertServing(assert, web);
});

test('pipelined requests, an old client and absolute targets', { skip }, async () => {
  const two = await raw(web, 'GET /api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /api/table/public/t/data HTTP/1.1\r\n' +
    'Host: 127.0.0.1\r\nConnection: close\r\n\r\n');
  assert.equal([...two.text.matchAll(/HTTP\/1\.1 200 /g)].length, 2, two.text);
  assert.match(two.text, /"rows":\[\["1","one"\],\["2","two"\]\]/);
  const old = await raw(web, 'GET /api/info HTTP/1.0\r\n\r\n');
  assert.equal(old.status, 200);
  const absolute = await raw(web, 'GET http://localhost:1/api/table/public/t/data?limit=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  assert.equal(absolute.status, 200);
  assert.match(bodyOf(absolute), /"rows":\[\["1","one"\]\]/);
  // The host an absolute target names counts, not the Host header beside it.
  const elsewhere = await raw(web, 'GET http://elsewhere/api/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  assert.equal(elsewhere.status, 403);
  await assertServing(assert, web);
});

// [what, schema, name, format, status, the file name the reply names, start of the body]
const EXPORTS = [
  ['quotes in schema, table and columns', 's"q', 'we"ird\'name', 'sql', 200, 's\\"q_we\\"ird\'name.sql',
    'INSERT INTO "s""q"."we""ird\'name" ("co""l", "a,b") VALUES (\'x"y\', \'it\'\'s\');\n' +
    'INSERT INTO "s""q"."we""ird\'name" ("co""l", "a,b") VALUES (\'line\nfeed\', \'null\');\n'],
  ['quotes and a line feed in CSV cells', 's"q', 'we"ird\'name', 'csv', 200, 's\\"q_we\\"ird\'name.csv',
    '"co""l","a,b"\n"x""y",it\'s\n"line\nfeed",null\n'],
  ['quotes in JSON keys', 's"q', 'we"ird\'name', 'json', 200, 's\\"q_we\\"ird\'name.json',
    '[\n  {\n    "a,b": "it\'s",\n    "co\\"l": "x\\"y"\n  },\n  {\n    "a,b": "null",\n    "co\\"l": "line\\nfeed"\n  }\n]'],
  ['a line feed in a table name', 'public', 'line\nfeed', 'csv', 200, 'public_line_feed.csv', 'x\n'],
  ['a tab in a table name', 'public', 'tab\there', 'json', 200, 'public_tab_here.json', '[]'],
  ['a bell in a table name', 'public', 'bell\u0007', 'sql', 200, 'public_bell_.sql', ''],
  ['non-ASCII names', 'public', 'ünï cødé ✓', 'csv', 200,
    'public__n_ c_d_ _.csv"; filename*=UTF-8\'\'public_%C3%BCn%C3%AF%20c%C3%B8d%C3%A9%20%E2%9C%93.csv', 'x\n7\n'],
  ['an unknown format', 's"q', 'we"ird\'name', 'CSV', 400, null, 'Unsupported format. Use csv, json, or sql.'],
];

test('exports of names with quotes and control characters', { skip }, async () => {
  for (const [what, schema, name, format, status, file, body] of EXPORTS) {
    const path = `/api/table/${encodeURIComponent(schema)}/${encodeURIComponent(name)}/export/${format}`;
    const reply = await raw(web, get(path));
    const text = reply.data.toString('utf8');
    const head = text.slice(0, text.indexOf('\r\n\r\n'));
    assert.equal(reply.status, status, `${what}: ${text.slice(0, 300)}`);
    assert.equal(text.slice(text.indexOf('\r\n\r\n') + 4), body, what);
    // The header stays one line: no name can add or end a header.
    for (const line of head.split('\r\n')) assert.doesNotMatch(line, /[\x00-\x08\x0a-\x1f\x7f]/, what);
    // A name outside ASCII also comes as an encoded filename* after the plain one.
    const value = file?.includes('filename*') ? `filename="${file}` : `filename="${file}"`;
    if (file !== null) assert.ok(head.includes(`content-disposition: attachment; ${value}\r\n`), `${what}:\n${head}`);
  }
  await assertServing(assert, web);
});

test('SQL with every quoting construct splits and runs as written', { skip }, async () => {
  const sql = [
    "select 'a;b''c' as single",
    'select $$f;g$$ as dollar',
    'select $tag$h;$$i$tag$ as tagged',
    'select 1 as "j;""k"',
    "select U&'\\0041;' as unicode",
    "select E'\\x41;' as escape",
    '-- a comment; with "quotes" and \'apostrophes\'\nselect 2 /* block; with \' and " */ as comment',
    "select 'x' /* ; */ || ';' as mixed",
  ].join(';\n');
  const reply = await postSql(web, '/api/query', sql);
  assert.equal(reply.status, 200, reply.body);
  assert.deepEqual(reply.json.results.map((r) => [r.columns[0], r.rows[0][0]]), [
    ['single', "a;b'c"], ['dollar', 'f;g'], ['tagged', 'h;$$i'], ['j;"k', '1'],
    ['unicode', 'A;'], ['escape', 'A;'], ['comment', '2'], ['mixed', 'x;'],
  ]);

  // The splitter gives a backslash no meaning and does not nest comments, while the
  // server does: such a text is cut where the server would not cut it. The first piece
  // then always ends inside a string or comment as the server reads it, so it fails
  // clearly and nothing after it runs.
  for (const cut of ["select E'\\'; insert into t values (9); --'",
    'select 1 /* outer /* inner */ ; insert into t values (9); */']) {
    const r = await postSql(web, '/api/script', cut);
    assert.equal(r.status, 400, `${cut}: ${r.body}`);
    assert.match(r.json.error, /^Statement 1\/\d failed:\n[\s\S]*db error: ERROR: /, cut);
  }
  assert.equal(psql(shared, 'select count(*) from t', DATABASE).trim(), '2');

  // Unclosed constructs reach the server whole and fail there with a clear error.
  for (const broken of ["select 'open", 'select $$open', 'select "open', 'select 1 /* open', "select E'open\\'"]) {
    const r = await postSql(web, '/api/query', broken);
    assert.equal(r.status, 400, `${broken}: ${r.body}`);
    assert.match(r.json.error, /^Statement 1\/1 failed:\n/, broken);
  }
  await assertServing(assert, web);
});

test('a NUL in the SQL text is refused, not cut off', { skip }, async () => {
  // libpq takes C strings: the text after the NUL would silently go unsent, and this
  // DELETE would remove every row instead of one.
  for (const route of ['/api/query', '/api/script']) {
    const r = await postSql(web, route, 'delete from t\u0000 where id = 1; select count(*) from t');
    assert.equal(r.status, 400, r.body);
    assert.match(r.json.error, /^Statement 1\/2 failed:\n[\s\S]*NUL character/);
  }
  assert.equal(psql(shared, 'select count(*) from t', DATABASE).trim(), '2');
  const quoted = await postSql(web, '/api/query', "select 'a\u0000b'");
  assert.equal(quoted.status, 400, quoted.body);
  await assertServing(assert, web);
});
