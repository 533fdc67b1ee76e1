// The web client edits and pages in place, in a real browser against the real program:
// a completion goes in at the caret, a page turn by keyboard keeps the focus on the
// button pressed, and the shown page stays while a slow next page loads.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_client_in_place.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { holdLock, lockWaiter, sharedServer, skip } from './web_support.mjs';
import { openClient, screenshot } from './web_browser.mjs';

const pg = sharedServer();
const scratch = `fw_web_in_place_${process.pid}`;

// 3,200 rows: seven pages, so that five page turns still leave Next enabled.
const FIXTURE = `
CREATE TABLE public.pages AS SELECT g AS id, 'row ' || g AS label FROM generate_series(1, 3200) AS g;
CREATE SCHEMA hr;
CREATE TABLE hr.employees (id integer, name text);
`;

describe('web client in place', { skip }, () => {
  let client;
  let page;

  before(async () => {
    client = await openClient({ pg, database: scratch, fixture: FIXTURE });
    ({ page } = client);
    await page.locator('.list-entry').first().waitFor();
  });

  after(() => client?.close());

  const editor = () => page.locator('textarea.editor-input');
  const subtitle = () => page.locator('.panel-subtitle');
  const mainTab = (name) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
  const open = (label) => page.locator('.list-entry', { has: page.locator('.list-label', { hasText: label }) }).click();
  const loaded = (text) => page.locator('.panel-subtitle', { hasText: text }).waitFor();
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  const firstCells = () => page.locator('.grid-box tbody tr').first().locator('td').allTextContents();

  test('Enter on Next four times reaches page 5 with the focus kept on Next', async () => {
    await open('pages');
    await loaded('1–500 of 3,200 rows');
    await page.getByRole('button', { name: 'Next →' }).focus();
    for (const range of ['501–1000', '1001–1500', '1501–2000', '2001–2500']) {
      await page.keyboard.press('Enter');
      await loaded(`${range} of 3,200 rows`);
      assert.equal(await focused(), 'Next →', `focus after the turn to ${range}`);
    }
    assert.deepEqual(await firstCells(), ['2001', '2001', 'row 2001']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await loaded('1501–2000 of 3,200 rows');
    assert.equal(await focused(), '← Prev');
  });

  test('the shown page stays while the next one is slow to load', async (t) => {
    await page.getByRole('button', { name: 'Next →' }).focus();
    const shown = { range: await subtitle().textContent(), first: await firstCells() };
    const lock = await holdLock(pg, scratch, 'LOCK TABLE public.pages IN ACCESS EXCLUSIVE MODE');
    try {
      await page.keyboard.press('Enter');
      await lockWaiter(pg, scratch, 'FROM "public"."pages"');
      assert.equal(await page.locator('[role=status]').count(), 0, 'no "Loading..." over a page');
      assert.equal(await subtitle().textContent(), shown.range);
      assert.equal(await page.locator('.grid-box tbody tr').count(), 500);
      assert.deepEqual(await firstCells(), shown.first);
      assert.equal(await focused(), 'Next →');
      await screenshot(page, 'in-place-slow-page', t);
    } finally {
      await lock.release();
    }
    await page.locator('.panel-subtitle', { hasText: ' of 3,200 rows' }).filter({ hasNotText: shown.range }).waitFor();
    assert.equal(Number((await firstCells())[0]), Number(shown.first[0]) + 500);
    assert.equal(await focused(), 'Next →');
  });

  test('a completion accepted in the middle replaces only the word before the caret', async () => {
    await mainTab('Query').click();
    await editor().fill('SELECT id FROM hr.emp');
    await editor().evaluate((el) => el.setSelectionRange(9, 9));
    await editor().pressSequentially(', nam');
    const options = page.getByRole('option');
    await options.first().waitFor();
    assert.deepEqual(await options.allTextContents(), ['hr.employees.name']);
    await editor().press('Enter');
    assert.equal(await editor().inputValue(), 'SELECT id, hr.employees.name FROM hr.emp');
    assert.equal(await options.count(), 0);
    // the caret stands after the completion: typing goes on there
    await editor().pressSequentially(' AS n');
    assert.equal(await editor().inputValue(), 'SELECT id, hr.employees.name AS n FROM hr.emp');
    assert.deepEqual(await options.allTextContents(), ['NOT', 'NULL', 'NOTHING', 'hr.employees.name']);
    await editor().press('Escape');
  });

  test('the Query tab, kept under Browse, shows its list empty again and keeps its text and result', async () => {
    await editor().fill('SELECT label FROM pages ORDER BY id LIMIT 3');
    await editor().press('Control+s');
    await page.locator('.result-bar', { hasText: '3 rows · 1 cols' }).waitFor();
    await editor().pressSequentially(' or');
    await page.getByRole('option').first().waitFor();
    await mainTab('Browse').click();
    await page.locator('.grid-box').waitFor();
    // the kept tab lies under Browse: the keyboard passes it by
    await page.getByRole('button', { name: 'Copy JSON' }).focus();
    for (let i = 0; i < 3; i += 1) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('.query-page'))), false);
    }
    await mainTab('Query').click();
    await editor().waitFor();
    assert.equal(await page.getByRole('option').count(), 0);
    assert.equal(await editor().inputValue(), 'SELECT label FROM pages ORDER BY id LIMIT 3 or');
    assert.deepEqual(await page.locator('.result-box tbody td.value').allTextContents(), ['row 1', 'row 2', 'row 3']);
  });

  test('no script errors and no request to another host', () => {
    assert.deepEqual(client.pageErrors, []);
    assert.deepEqual(client.outside, []);
  });
});
