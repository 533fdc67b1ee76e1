// The web client in a wide and in a narrow window, in a real browser against the real
// program: loads that are slow or fail, many result sets, every tab in reach, the
// keyboard on Load File, where the grid stands after paging, and failed exports.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_client_sizes.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { psql, sharedServer, skip } from './web_support.mjs';
import { holdRequests, openBrowser, openPage, screenshot } from './web_browser.mjs';

const pg = sharedServer();
const scratch = `fw_web_sizes_${process.pid}`;

// `big` and `wide` are wide: six clipped 400px columns overflow even the wide window.
const FIXTURE = `
CREATE TABLE public.customers (id integer, name text);
INSERT INTO public.customers VALUES (1, 'ada'), (2, 'grace');
CREATE TABLE public.dup (id integer);
CREATE TABLE public.big AS SELECT g AS id, 'row ' || g AS label, repeat('a', 80) AS c1, repeat('b', 80) AS c2,
  repeat('c', 80) AS c3, repeat('d', 80) AS c4, repeat('e', 80) AS c5, repeat('f', 80) AS c6
  FROM generate_series(1, 1200) AS g;
CREATE TABLE public.wide AS SELECT * FROM public.big WHERE id <= 100;
`;

const SIZES = [
  { name: 'wide', width: 1400, height: 900, editorAtLeast: 800 },
  { name: 'narrow', width: 400, height: 800, editorAtLeast: 300 },
];

describe('web client at two window sizes', { skip }, () => {
  let session;
  let dupError;

  before(async () => {
    session = await openBrowser({ pg, database: scratch, fixture: FIXTURE });
    // The catalog still lists the table; every read of it now fails.
    psql(pg, 'DROP TABLE public.dup', scratch);
    const reply = await fetch(`${session.server.base}/api/table/public/dup/data?offset=0&limit=500`);
    assert.equal(reply.status, 500);
    dupError = (await reply.json()).error;
    assert.ok(dupError);
  });

  after(() => session?.close());

  for (const size of SIZES) {
    describe(`${size.width}×${size.height}`, () => {
      let view;
      let page;
      const shot = (name, t) => screenshot(page, `${size.name}-${name}`, t);

      before(async () => {
        view = await openPage(session, {
          viewport: { width: size.width, height: size.height },
          // File choosers are caught only once a listener is in place, which takes a
          // round trip: have one from the start.
          prepare: (p) => p.on('filechooser', () => {}),
        });
        ({ page } = view);
        await page.locator('.list-entry').first().waitFor();
      });

      after(() => view?.close());

      const title = () => page.locator('.panel-title');
      const subtitle = () => page.locator('.panel-subtitle');
      const gridBox = () => page.locator('.grid-box');
      const editor = () => page.locator('textarea.editor-input');
      const toggle = () => page.getByRole('button', { name: 'Tables and views' });
      const mainTab = (name) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
      const sidebarShown = () => page.locator('.sidebar').isVisible();

      // Opens a table from the side bar, first showing the side bar where it is folded away.
      const open = async (label) => {
        if (!await sidebarShown()) await toggle().click();
        await page.locator('.list-entry', { has: page.locator('.list-label', { hasText: new RegExp(`^${label}$`) }) }).click();
        await title().filter({ hasText: new RegExp(`^${label}$`) }).waitFor();
      };
      const loaded = (text) => page.locator('.panel-subtitle', { hasText: text }).waitFor();
      const firstCells = () => page.locator('.grid tbody tr').first().locator('td.value').allTextContents();

      // Where the page, the shell and the main area stand: none of them may scroll.
      const outerScroll = () => page.evaluate(() => {
        const doc = document.scrollingElement;
        const boxes = [doc, ...document.querySelectorAll('.shell, .main, .main-bar')].map((el) => ({
          name: el.className || el.tagName,
          overflowX: el.scrollWidth - el.clientWidth,
          overflowY: el.scrollHeight - el.clientHeight,
          at: [el.scrollLeft, el.scrollTop],
        }));
        return boxes.filter((b) => b.overflowX > 0 || b.overflowY > 0 || b.at[0] || b.at[1]);
      });

      test('the side bar is offered, and folds away after a table is chosen only when narrow', async (t) => {
        assert.equal(await sidebarShown(), true);
        await shot('start', t);
        assert.equal(await toggle().isVisible(), size.width < 720);
        await open('customers');
        await loaded('1–2 of 2 rows');
        assert.equal(await sidebarShown(), size.width >= 720);
        if (size.width < 720) {
          await toggle().click();
          assert.equal(await toggle().getAttribute('aria-expanded'), 'true');
          await shot('sidebar-open', t);
          await page.getByPlaceholder('Filter...').focus();
          await page.keyboard.press('Escape');
          assert.equal(await sidebarShown(), false);
          assert.equal(await toggle().evaluate((el) => el === document.activeElement), true);
          await toggle().click();
          await page.locator('.sidebar-backdrop').click({ position: { x: size.width - 20, y: size.height / 2 } });
          assert.equal(await sidebarShown(), false);
        }
        assert.deepEqual(await outerScroll(), []);
      });

      test('every tab is in reach, the editor keeps its width, and nothing scrolls outside the panels', async (t) => {
        await open('big');
        await loaded('1–500 of 1,200 rows');
        for (const [tab, shown] of [['Schema', '.chip'], ['Query', 'textarea.editor-input'], ['Export', '.export-card'],
          ['Browse', '.grid']]) {
          const box = await mainTab(tab).boundingBox();
          assert.ok(box.x >= 0 && box.x + box.width <= size.width && box.y + box.height <= size.height,
            `${tab} tab at ${JSON.stringify(box)}`);
          await mainTab(tab).click();
          await page.locator(shown).first().waitFor();
          assert.deepEqual(await outerScroll(), [], `after the ${tab} tab`);
          if (tab === 'Query') {
            await editor().fill('SELECT id, label FROM big ORDER BY id');
            const width = await editor().evaluate((el) => el.clientWidth);
            assert.ok(width >= size.editorAtLeast, `editor ${width}px wide`);
            // one line of text stays one line (the box keeps its least height)
            assert.ok(await editor().evaluate((el) => el.offsetHeight) <= 82);
            await page.getByRole('button', { name: /^Run/ }).click();
            await page.locator('.result-bar').waitFor();
            assert.deepEqual(await outerScroll(), [], 'after a run');
          }
          await shot(tab.toLowerCase(), t);
        }
      });

      test('a slow load shows that it loads and no rows of the table before; an earlier reply is dropped', async (t) => {
        await open('customers');
        await loaded('1–2 of 2 rows');
        const slow = await holdRequests(page, '**/api/table/public/big/data*');
        try {
          await open('big');
          await page.locator('.panel-subtitle[role=status]', { hasText: 'Loading...' }).waitFor();
          assert.equal(await page.locator('.grid-box .grid').count(), 0);
          assert.equal(await page.getByRole('button', { name: 'Copy TSV' }).count(), 0);
          await shot('loading', t);
          // customers, opened after big, answers first; big's late reply must not replace it
          await open('customers');
          await loaded('1–2 of 2 rows');
        } finally {
          await slow.release();
        }
        assert.equal(slow.held(), 1);
        assert.equal(await title().textContent(), 'customers');
        assert.deepEqual(await firstCells(), ['1', 'ada']);
        assert.equal(await subtitle().textContent(), '1–2 of 2 rows · 2 cols');
      });

      test('a table dropped after start-up shows its load error in the panel and no other table\'s rows', async (t) => {
        await open('customers');
        await loaded('1–2 of 2 rows');
        await open('dup');
        const error = page.locator('.load-error');
        await error.waitFor();
        assert.equal(await error.textContent(), dupError);
        assert.equal(await title().textContent(), 'dup');
        assert.equal(await page.locator('.grid-box .grid').count(), 0);
        assert.equal(await page.getByRole('button', { name: /^Copy/ }).count(), 0);
        await shot('failed-load', t);
      });

      test('a failed export shows its error and saves nothing; a good one saves the file', async (t) => {
        const downloads = [];
        const onDownload = (d) => downloads.push(d);
        page.on('download', onDownload);
        try {
          await open('dup');
          await mainTab('Export').click();
          await page.locator('.export-card', { hasText: 'CSV' }).click();
          const error = page.locator('.export-error');
          await error.waitFor();
          assert.equal(await error.textContent(), `Export failed: ${dupError}`);
          await shot('failed-export', t);
          await page.waitForTimeout(500);
          assert.deepEqual(downloads.map((d) => d.suggestedFilename()), []);

          await open('customers');
          await mainTab('Export').click();
          assert.equal(await page.locator('.export-error').count(), 0);
          const [file] = await Promise.all([page.waitForEvent('download'),
            page.locator('.export-card', { hasText: 'JSON' }).click()]);
          assert.equal(file.suggestedFilename(), 'public_customers.json');
          assert.deepEqual(JSON.parse(readFileSync(await file.path(), 'utf8')), [{ id: '1', name: 'ada' }, { id: '2', name: 'grace' }]);
          await page.locator('.export-status').waitFor({ state: 'detached' });
          assert.equal(await page.locator('.export-card:disabled').count(), 0);
        } finally {
          page.off('download', onDownload);
        }
      });

      test('forty result sets stay inside the strip; choosing the last moves nothing else', async (t) => {
        await open('customers');
        await mainTab('Query').click();
        const script = Array.from({ length: 40 }, (_, i) => `SELECT ${i + 1} AS n`).join(';\n');
        await editor().fill(script);
        await page.keyboard.press('Escape');
        await editor().press('Control+s');
        const tabs = page.locator('.result-tab');
        await tabs.nth(39).waitFor({ state: 'attached' });
        const strip = page.locator('.result-strip');
        const before = await editor().boundingBox();
        const stripBox = await strip.boundingBox();
        assert.ok(stripBox.width <= size.width, `strip ${stripBox.width}px wide`);
        assert.ok(stripBox.height <= 90, `strip ${stripBox.height}px high`);
        assert.equal(await strip.evaluate((el) => el.scrollWidth - el.clientWidth), 0);

        await tabs.nth(39).click();
        assert.equal(await tabs.nth(39).getAttribute('class'), 'result-tab active');
        assert.deepEqual(await page.locator('.result-box .grid tbody td.value').allTextContents(), ['40']);
        const panel = await page.locator('.panel').evaluate((el) => [el.scrollLeft, el.scrollWidth - el.clientWidth]);
        assert.deepEqual(panel, [0, 0]);
        const after = await editor().boundingBox();
        assert.equal(after.x, before.x);
        assert.equal(after.width, before.width);
        assert.deepEqual(await outerScroll(), []);
        await shot('forty-results', t);
      });

      test('Load File is a button the keyboard reaches and presses', async () => {
        await open('customers');
        await mainTab('Query').click();
        await editor().fill('');
        await editor().focus();
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => [document.activeElement.tagName, document.activeElement.textContent]);
        assert.deepEqual(focused, ['BUTTON', 'Load File']);
        const text = 'SELECT name FROM customers;\n';
        const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.keyboard.press('Enter')]);
        await chooser.setFiles({ name: 'q.sql', mimeType: 'application/sql', buffer: Buffer.from(text) });
        await page.waitForFunction((t) => document.querySelector('textarea.editor-input').value === t, text);
      });

      test('a new page or table starts at the top left of the grid', async (t) => {
        const toCorner = () => gridBox().evaluate((el) => {
          el.scrollTop = el.scrollHeight;
          el.scrollLeft = el.scrollWidth;
          return [el.scrollLeft > 0, el.scrollTop > 0];
        });
        const position = () => gridBox().evaluate((el) => [el.scrollLeft, el.scrollTop]);
        // the first row of the page sits right under the header
        const firstRowShown = () => gridBox().evaluate((el) => {
          const box = el.getBoundingClientRect();
          const head = el.querySelector('thead').getBoundingClientRect();
          const row = el.querySelector('tbody tr').getBoundingClientRect();
          return row.top >= head.bottom - 1 && row.top < box.bottom && row.left >= box.left - 1;
        });

        await open('big');
        await loaded('1–500 of 1,200 rows');
        assert.deepEqual(await toCorner(), [true, true]);

        const slow = await holdRequests(page, '**/api/table/public/big/data*');
        try {
          await Promise.all([page.waitForRequest('**/api/table/public/big/data*'),
            page.getByRole('button', { name: 'Next →' }).click()]);
          // the page shown stays, where it was scrolled to, until the next one arrives
          assert.equal(await page.locator('.panel-subtitle[role=status]').count(), 0);
          assert.equal(await subtitle().textContent(), '1–500 of 1,200 rows · 8 cols');
          assert.deepEqual((await position()).map((at) => at > 0), [true, true]);
        } finally {
          await slow.release();
        }
        await loaded('501–1000 of 1,200 rows');
        assert.deepEqual(await position(), [0, 0]);
        assert.equal(await firstRowShown(), true);
        assert.deepEqual((await page.locator('.grid tbody tr').first().locator('td').allTextContents()).slice(0, 3),
          ['501', '501', 'row 501']);
        await shot('second-page', t);

        assert.deepEqual(await toCorner(), [true, true]);
        await page.getByRole('button', { name: '← Prev' }).click();
        await loaded('1–500 of 1,200 rows');
        assert.deepEqual(await position(), [0, 0]);

        assert.deepEqual(await toCorner(), [true, true]);
        await open('wide');
        await loaded('1–100 of 100 rows');
        assert.deepEqual(await position(), [0, 0]);
        assert.equal(await firstRowShown(), true);
      });

      test('no script errors and no request to another host', () => {
        assert.deepEqual(view.pageErrors, []);
        assert.deepEqual(view.outside, []);
      });
    });
  }
});
