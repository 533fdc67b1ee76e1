// The Export panel against tables larger than the route's default of 5,000 rows, in a
// real browser: "All rows" downloads every row, and a file cut short by a failure part-way
// is reported as a failed export, never saved as a file.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_export.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { sharedServer, skip } from './web_support.mjs';
import { openClient } from './web_browser.mjs';

const pg = sharedServer();
const scratch = `fw_web_export_${process.pid}`;

// The view's later rows fail their cast; its row count at the catalog load does not
// compute the cast, so it loads like any other.
const FIXTURE = `
CREATE TABLE public.many AS SELECT g AS n, 'row ' || g AS label FROM generate_series(1, 6000) AS g;
CREATE VIEW public.breaks AS
  SELECT g, repeat('x', 200) AS pad, (CASE WHEN g < 20000 THEN '1' ELSE 'x' END)::int AS c
  FROM generate_series(1, 30000) AS g;
`;

describe('web client exports', { skip }, () => {
  let client;
  let page;

  before(async () => {
    client = await openClient({ pg, database: scratch, fixture: FIXTURE });
    ({ page } = client);
  });

  after(() => client?.close());

  const openExport = async (listTab, label) => {
    await page.locator('.list-tab', { hasText: listTab }).click();
    await page.locator('.list-entry', { has: page.locator('.list-label', { hasText: new RegExp(`^${label}$`) }) }).click();
    await page.getByRole('tab', { name: /^Export/ }).click();
  };

  test('"All rows" of a 6,000-row table downloads all 6,000; "First 500 rows" still 500', async () => {
    await openExport('tables', 'many');
    assert.equal(await page.locator('.btn.scope.active').textContent(), 'All rows (6,000)');
    const download = async () => {
      const [file] = await Promise.all([page.waitForEvent('download'), page.locator('.export-card', { hasText: 'CSV' }).click()]);
      return readFileSync(await file.path(), 'utf8').split('\n');
    };
    const all = await download();
    assert.equal(all.length, 6002); // header, 6,000 rows, the empty piece after the last line feed
    assert.equal(all[6000], '6000,row 6000');
    await page.getByRole('button', { name: 'First 500 rows' }).click();
    assert.equal((await download()).length, 502);
  });

  test('a file cut short by a failing row is a failed export, not a download', async () => {
    await openExport('views', 'breaks');
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    await page.locator('.export-card', { hasText: 'CSV' }).click();
    await page.getByRole('alert').waitFor({ timeout: 60000 });
    assert.match(await page.getByRole('alert').textContent(), /^Export failed: /);
    assert.equal(downloads, 0);
  });
});
