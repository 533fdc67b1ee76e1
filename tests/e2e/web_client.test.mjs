// The web client in a real browser against the real program and a real database.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_client.test.mjs
//
// It makes its own scratch database on the test server (dropped afterwards), serves
// it with `fernwhistle --ui`, and drives Debian's chromium through playwright-core.
// The client at a narrow window, and its loads that fail or are slow, are in
// web_client_sizes.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { freePort, sharedServer, skip, startWeb, stopWeb } from './web_support.mjs';
import { openClient, screenshot } from './web_browser.mjs';

const pg = sharedServer();
const scratch = `fw_web_e2e_${process.pid}`;

const FIXTURE = `
CREATE TABLE public.users (id integer, name text, note text);
INSERT INTO public.users VALUES (1, 'alice', 'hello'), (2, 'bob', NULL), (3, 'carol, c', 'it''s');
CREATE TABLE public.big AS SELECT g AS id, 'row ' || g AS label FROM generate_series(1, 1200) AS g;
CREATE TABLE public.docs (id integer, body bytea);
INSERT INTO public.docs VALUES (1, '\\x00ff'), (2, NULL);
CREATE SCHEMA sales;
CREATE TABLE sales.orders (id integer, user_id integer, total integer);
INSERT INTO sales.orders VALUES (10, 1, 250), (11, 3, 75);
CREATE TABLE sales."a/b?#%" (x text);
INSERT INTO sales."a/b?#%" VALUES ('odd name reached');
CREATE VIEW public.user_names AS SELECT name FROM public.users;
`;

describe('web client', { skip }, () => {
  let client;
  let page;

  before(async () => {
    client = await openClient({ pg, database: scratch, fixture: FIXTURE },
      { permissions: ['clipboard-read', 'clipboard-write'] });
    ({ page } = client);
  });

  after(() => client?.close());

  const entries = () => page.locator('.list-entry');
  const subtitle = () => page.locator('.panel-subtitle');
  const editor = () => page.locator('textarea.editor-input');
  const mainTab = (name) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
  const open = async (label) => {
    await page.locator('.list-entry', { has: page.locator('.list-label', { hasText: new RegExp(`^${escape(label)}$`) }) }).click();
  };

  test('side bar: header, list tabs with counts, labels and grouped row counts', async () => {
    await page.locator('.list-entry').first().waitFor();
    assert.equal(await page.locator('.sidebar-header > div').first().textContent(), 'KANDREL');
    assert.equal(await page.locator('.sidebar-product').textContent(), 'FernWhistle');
    assert.equal(await page.locator('.sidebar-server').textContent(), `${pg.host}:${pg.port}/${scratch}`);
    assert.deepEqual(await page.locator('.list-tab').allTextContents(), ['tables (5)', 'views (1)']);
    const rows = await entries().evaluateAll((els) => els.map((e) => [
      e.querySelector('.list-label').textContent, e.querySelector('.list-count').textContent]));
    assert.deepEqual(rows, [['big', '1,200'], ['docs', '2'], ['users', '3'], ['sales.a/b?#%', '1'], ['sales.orders', '2']]);
    assert.equal(await page.locator('.main-empty').textContent(), 'Select a table from the sidebar');
  });

  test('filter keeps matching names or schemas, ignores case, and is cleared by a list switch', async () => {
    const filter = page.getByPlaceholder('Filter...');
    await filter.fill('SAL');
    assert.deepEqual(await page.locator('.list-label').allTextContents(), ['sales.a/b?#%', 'sales.orders']);
    await filter.fill('us');
    assert.deepEqual(await page.locator('.list-label').allTextContents(), ['users']);
    await page.locator('.list-tab', { hasText: 'views' }).click();
    assert.equal(await filter.inputValue(), '');
    assert.deepEqual(await page.locator('.list-label').allTextContents(), ['user_names']);
    await page.locator('.list-tab', { hasText: 'tables' }).click();
  });

  test('Prev and Next page over a 1,200-row table', async () => {
    await open('big');
    const prev = page.getByRole('button', { name: '← Prev' });
    const next = page.getByRole('button', { name: 'Next →' });
    const range = async (text) => {
      await page.locator('.panel-subtitle', { hasText: text }).waitFor();
      assert.equal(await subtitle().textContent(), text);
    };
    await range('1–500 of 1,200 rows · 2 cols');
    assert.equal(await prev.isDisabled(), true);
    assert.equal(await next.isDisabled(), false);
    assert.equal(await page.locator('.grid tbody tr').count(), 500);
    await next.click();
    await range('501–1000 of 1,200 rows · 2 cols');
    await next.click();
    await range('1001–1200 of 1,200 rows · 2 cols');
    assert.equal(await next.isDisabled(), true);
    assert.equal(await prev.isDisabled(), false);
    assert.deepEqual(await page.locator('.grid tbody tr').first().locator('td').allTextContents(), ['1001', '1001', 'row 1001']);
    assert.equal(await page.locator('.grid tbody tr').count(), 200);
    await prev.click();
    await range('501–1000 of 1,200 rows · 2 cols');
  });

  test('names with "/", "?", "#" and "%" reach their table; null and [Blob] cells are muted', async () => {
    await open('sales.a/b?#%');
    await page.locator('.grid td', { hasText: 'odd name reached' }).waitFor();
    assert.equal(await page.locator('.panel-title').textContent(), 'sales.a/b?#%');
    await open('docs');
    await page.locator('.panel-subtitle', { hasText: '1–2 of 2 rows' }).waitFor();
    assert.deepEqual(await page.locator('.grid td.value').allTextContents(), ['1', '[Blob]', '2', 'null']);
    assert.equal(await page.locator('.grid td.cell-blob').count(), 1);
    assert.equal(await page.locator('.grid td.cell-null').count(), 1);
  });

  test('Copy TSV puts the page on the clipboard and shows the toast; Browse screenshot', async (t) => {
    await open('users');
    await page.locator('.panel-subtitle', { hasText: '1–3 of 3 rows · 3 cols' }).waitFor();
    await page.getByRole('button', { name: 'Copy TSV' }).click();
    await page.locator('.toast', { hasText: '✓ Copied to clipboard' }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, "id\tname\tnote\n1\talice\thello\n2\tbob\tnull\n3\tcarol, c\tit's");
    await screenshot(page, 'browse', t);
    await page.locator('.toast').waitFor({ state: 'detached', timeout: 4000 });
  });

  test('Schema tab: counts, the missing definition and one chip per column', async () => {
    await mainTab('Schema').click();
    assert.equal(await subtitle().textContent(), '3 columns · 3 rows');
    assert.equal(await page.locator('.schema-missing').textContent(), '(schema definition not available)');
    assert.deepEqual(await page.locator('.chip').allTextContents(), ['id', 'name', 'note']);
  });

  test('Export cards download the table in each format, and the first 500 rows', async () => {
    await mainTab('Export').click();
    const download = async (card) => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.locator('.export-card', { hasText: card }).click()]);
      return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
    };
    assert.deepEqual(await download('CSV'), {
      name: 'public_users.csv', text: 'id,name,note\n1,alice,hello\n2,bob,\n3,"carol, c",it\'s\n' });
    const json = await download('JSON');
    assert.equal(json.name, 'public_users.json');
    assert.deepEqual(JSON.parse(json.text), [
      { id: '1', name: 'alice', note: 'hello' }, { id: '2', name: 'bob', note: null }, { id: '3', name: 'carol, c', note: "it's" }]);
    assert.deepEqual(await download('SQL'), {
      name: 'public_users.sql',
      text: 'INSERT INTO "public"."users" ("id", "name", "note") VALUES (\'1\', \'alice\', \'hello\');\n'
        + 'INSERT INTO "public"."users" ("id", "name", "note") VALUES (\'2\', \'bob\', NULL);\n'
        + 'INSERT INTO "public"."users" ("id", "name", "note") VALUES (\'3\', \'carol, c\', \'it\'\'s\');\n' });

    await open('big');
    await mainTab('Export').click();
    assert.equal(await page.locator('.btn.scope.active').textContent(), 'All rows (1,200)');
    await page.getByRole('button', { name: 'First 500 rows' }).click();
    const first = await download('CSV');
    assert.equal(first.name, 'public_big.csv');
    const lines = first.text.split('\n');
    assert.equal(lines.length, 502); // header, 500 rows, and the empty piece after the last line feed
    assert.equal(lines[500], '500,row 500');
  });

  test('Query tab: blank text runs nothing; two statements give the strip', async () => {
    await open('users');
    await mainTab('Query').click();
    let posts = 0;
    const count = (request) => { if (request.url().endsWith('/api/query')) posts += 1; };
    page.on('request', count);
    await editor().fill('   \n  ');
    await editor().press('Control+s');
    await page.getByRole('button', { name: /^Run/ }).click();
    await page.waitForTimeout(300);
    page.off('request', count);
    assert.equal(posts, 0);

    await editor().fill('SELECT 1 AS a; UPDATE users SET note = note WHERE id < 0');
    await page.getByRole('button', { name: /^Run/ }).click();
    await page.locator('.result-tab').nth(1).waitFor();
    assert.deepEqual(await page.locator('.result-tab').allTextContents(), ['Result 11×1', 'Result 20×0']);
    assert.equal(await page.locator('.result-bar > span').first().textContent(), '1 rows · 1 cols');
    await page.locator('.result-tab').nth(1).click();
    assert.equal(await page.locator('.result-done').textContent(), 'Script executed successfully.');
  });

  test('a failing statement shows the error box; Ctrl+S runs', async () => {
    await editor().fill('SELECT 1;\nSELECT * FROM no_such_table');
    await editor().press('Control+s');
    const box = page.locator('.query-error');
    await box.waitFor();
    const text = await box.textContent();
    assert.match(text, /^Statement 2\/2 failed:\n/);
    assert.match(text, /\ndb error: ERROR: relation "no_such_table" does not exist$/);
    assert.equal(await page.locator('.result-strip').count(), 0);

    await editor().fill("SELECT name, note FROM users ORDER BY id");
    await editor().press('Control+s');
    await page.locator('.result-bar').waitFor();
    assert.equal(await box.count(), 0);
    assert.equal(await page.locator('.result-strip').count(), 0);
    assert.equal(await page.locator('.result-bar > span').first().textContent(), '3 rows · 2 cols');
  });

  test('result downloads are named query_result and hold the result set', async () => {
    const saved = {};
    for (const format of ['CSV', 'JSON', 'SQL']) {
      const [file] = await Promise.all([page.waitForEvent('download'),
        page.locator('.result-actions .btn-small', { hasText: new RegExp(`^${format}$`) }).click()]);
      saved[file.suggestedFilename()] = readFileSync(await file.path(), 'utf8');
    }
    assert.deepEqual(saved, {
      'query_result.csv': 'name,note\nalice,hello\nbob,null\n"carol, c",it\'s',
      'query_result.json': '[\n  {\n    "name": "alice",\n    "note": "hello"\n  },\n  {\n    "name": "bob",\n'
        + '    "note": null\n  },\n  {\n    "name": "carol, c",\n    "note": "it\'s"\n  }\n]',
      'query_result.sql': 'INSERT INTO result ("name", "note") VALUES (\'alice\', \'hello\');\n'
        + 'INSERT INTO result ("name", "note") VALUES (\'bob\', NULL);\n'
        + 'INSERT INTO result ("name", "note") VALUES (\'carol, c\', \'it\'\'s\');',
    });
  });

  test('completion popup: typed prefix, arrow keys, Tab accepts; Tab without popup moves on', async () => {
    await editor().fill('');
    await editor().pressSequentially('SELECT * FROM public.us');
    const options = page.getByRole('option');
    await options.first().waitFor();
    assert.deepEqual(await options.allTextContents(), ['public.users', 'public.user_names']);
    await editor().press('ArrowDown');
    assert.equal(await page.locator('.completion.selected').textContent(), 'public.user_names');
    await editor().press('ArrowUp');
    await editor().press('Tab');
    assert.equal(await editor().inputValue(), 'SELECT * FROM public.users');
    assert.equal(await options.count(), 0);
    assert.equal(await editor().evaluate((el) => el === document.activeElement), true);

    await editor().pressSequentially(' WHERE us');
    await options.first().waitFor();
    assert.deepEqual(await options.allTextContents(), ['sales.orders.user_id']);
    await options.first().dispatchEvent('mousedown');
    assert.equal(await editor().inputValue(), 'SELECT * FROM public.users WHERE sales.orders.user_id');

    await editor().press('Tab');
    assert.equal(await editor().evaluate((el) => el === document.activeElement), false);
  });

  test('Load File puts the file text into the editor; Query screenshot', async (t) => {
    const text = "-- from a file\nSELECT 'x' AS \"y\";\n";
    await page.locator('input[type=file]').setInputFiles({ name: 'q.sql', mimeType: 'application/sql', buffer: Buffer.from(text) });
    await page.waitForFunction((t) => document.querySelector('textarea.editor-input').value === t, text);
    assert.equal(await page.getByRole('option').count(), 0);
    // the comment stops at its line end: SELECT is coloured as a keyword
    const colours = await page.locator('.editor-mirror .editor-line[data-line] span:not([hidden])').evaluateAll((spans) => spans.map((s) => [s.textContent, s.style.color]));
    assert.deepEqual(colours.slice(0, 2), [['-- from a file', 'rgb(82, 82, 91)'], ['SELECT ', 'rgb(125, 211, 252)']]);
    await editor().press('Control+s');
    await page.locator('.result-bar').waitFor();
    await screenshot(page, 'query', t);
  });

  test('a database that is down shows the connection banner', async () => {
    const closedPort = await freePort();
    const down = await startWeb({ ...pg, port: closedPort }, scratch);
    client.allowed.push(down.base);
    const other = await client.context.newPage();
    try {
      await other.goto(down.base);
      const banner = other.locator('.banner');
      await banner.waitFor();
      assert.match(await banner.textContent(), /^Connection failed — retrying\.\.\./);
      assert.notEqual(await other.locator('.banner-detail').textContent(), '');
      assert.deepEqual(await other.locator('.list-tab').allTextContents(), ['tables (0)', 'views (0)']);
      assert.equal(await other.locator('.sidebar-server').count(), 0);
    } finally {
      await other.close();
      stopWeb(down);
    }
  });

  test('no script errors and no request to another host', () => {
    assert.deepEqual(client.pageErrors, []);
    assert.deepEqual(client.outside, []);
  });
});

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
