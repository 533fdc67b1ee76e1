// A large query result in the web client, in chromium and in Firefox: the grid holds
// only the rows near the view, yet reads as the whole result: header, row numbers,
// stripes, columns as wide as their longest text, and any row reached by scrolling.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_results.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedServer, skip } from './web_support.mjs';
import { BROWSERS, openBrowserPage, openSession } from './web_browsers.mjs';

const pg = sharedServer();
const ROWS = 100000;
// The longest note is in the last row: columns sized from the rows drawn at the top
// would be too narrow for it.
const FIXTURE = `
CREATE TABLE public.big AS
SELECT g AS id, 'row ' || g AS label,
       CASE WHEN g = ${ROWS} THEN 'the longest note of all, at the very end' WHEN g % 3 = 0 THEN NULL ELSE 'n' || g END AS note
FROM generate_series(1, ${ROWS}) AS g;
`;
const WAIT = { timeout: 90000 };

// In the page: the body rows of the result grid that lie in the box's view below the
// header, as [number, ...cell texts] with whether the row is striped; and whether the
// rows reach the bottom of the view (or the end of the grid).
function shownRows() {
  const box = document.querySelector('.result-box');
  const view = box.getBoundingClientRect();
  const top = box.querySelector('thead').getBoundingClientRect().bottom;
  const bottom = view.top + box.clientHeight;
  const rows = [...box.querySelectorAll('tbody tr')].filter((tr) => tr.querySelector('td.row-number'));
  const inView = rows.filter((tr) => {
    const r = tr.getBoundingClientRect();
    return r.bottom > top + 1 && r.top < bottom - 1;
  });
  const last = inView.at(-1)?.getBoundingClientRect();
  return {
    elements: rows.length,
    rows: inView.map((tr) => [...tr.cells].map((td) => td.textContent)),
    striped: inView.map((tr) => getComputedStyle(tr).backgroundColor !== 'rgba(0, 0, 0, 0)'),
    covered: Boolean(last) && (last.bottom >= bottom - 1 || box.scrollTop + box.clientHeight >= box.scrollHeight - 1),
  };
}

const headerWidths = () => [...document.querySelectorAll('.result-box thead th')].map((th) => th.getBoundingClientRect().width);

const cellsOf = (n) => [String(n), String(n), `row ${n}`, n === ROWS ? 'the longest note of all, at the very end' : n % 3 === 0 ? 'null' : `n${n}`];

// The shown rows are consecutive, from `first` on, hold their own cells, cover the view,
// and every second row (by number) is striped.
function assertWholeView(shown, first, what, atLeast = 5) {
  assert.ok(shown.rows.length >= atLeast, `${what}: ${shown.rows.length} rows in view`);
  assert.ok(shown.covered, `${what}: the rows end above the bottom of the view`);
  shown.rows.forEach((cells, i) => assert.deepEqual(cells, cellsOf(first + i), `${what}: row ${i} in view`));
  shown.striped.forEach((striped, i) => assert.equal(striped, (first + i) % 2 === 0, `${what}: stripe of row ${first + i}`));
}

for (const kind of BROWSERS) {
  describe(`large result in ${kind}`, { skip }, () => {
    let session;
    let view;
    let page;

    before(async () => {
      session = await openSession(kind, { pg, database: `fw_web_results_${kind}_${process.pid}`, fixture: FIXTURE });
      view = await openBrowserPage(session);
      ({ page } = view);
      await page.waitForSelector('.list-entry', WAIT);
      await page.click('.list-entry');
      await page.evaluate(() => [...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Query')).click());
      await page.waitForSelector('textarea.editor-input', WAIT);
    });

    after(async () => {
      await view?.close();
      await session?.close();
    });

    test('a 100,000-row result is drawn with few row elements; scrolling reaches any row', { timeout: 180000 }, async () => {
      await page.type('textarea.editor-input', 'SELECT * FROM big ORDER BY id');
      await page.keyboard.press('Escape');
      await page.click('button.run');
      await page.waitForFunction((n) => document.querySelector('.result-bar > span')?.textContent === `${n} rows · 3 cols`,
        WAIT, ROWS);
      assert.deepEqual(await page.$$eval('.result-box thead th', (ths) => ths.map((th) => th.textContent)),
        ['#', 'id', 'label', 'note']);

      const top = await page.evaluate(shownRows);
      assert.ok(top.elements < 500, `${top.elements} row elements for ${ROWS} rows`);
      assertWholeView(top, 1, 'at the top');
      const widths = await page.evaluate(headerWidths);

      // the end, the middle and back to the top, each as one jump
      for (const [what, share] of [['at the end', 1], ['in the middle', 0.5], ['back at the top', 0]]) {
        await page.evaluate((s) => {
          const box = document.querySelector('.result-box');
          box.scrollTop = s * (box.scrollHeight - box.clientHeight);
        }, share);
        // the first row in view, once the rows drawn have caught up with the scroll
        const first = await (await page.waitForFunction((s, n) => {
          const box = document.querySelector('.result-box');
          const bottom = box.getBoundingClientRect().top + box.clientHeight;
          const top = box.querySelector('thead').getBoundingClientRect().bottom;
          const numbers = [...box.querySelectorAll('tbody td.row-number')].filter((td) => {
            const r = td.getBoundingClientRect();
            return r.bottom > top + 1 && r.top < bottom - 1;
          }).map((td) => Number(td.textContent));
          if (numbers.length === 0) return false;
          const near = s === 1 ? numbers.at(-1) === n : Math.abs(numbers[0] - s * n) < n / 20;
          return near && numbers[0];
        }, WAIT, share, ROWS)).jsonValue();
        const shown = await page.evaluate(shownRows);
        assert.ok(shown.elements < 500, `${what}: ${shown.elements} row elements`);
        assertWholeView(shown, first, what);
        if (share === 1) assert.equal(shown.rows.at(-1)[0], String(ROWS));
        if (share === 0) assert.equal(first, 1);
        // columns keep their widths wherever the view is (to a pixel: the table's spare
        // width is shared out in fractions)
        const now = await page.evaluate(headerWidths);
        assert.ok(now.every((w, i) => Math.abs(w - widths[i]) < 1), `${what}: header widths ${now}, at the top ${widths}`);
      }

      // the longest note, far from the top, is shown whole
      await page.evaluate(() => {
        const box = document.querySelector('.result-box');
        box.scrollTop = box.scrollHeight;
      });
      await page.waitForFunction((n) => [...document.querySelectorAll('.result-box td.row-number')].some((td) => td.textContent === String(n)), WAIT, ROWS);
      const cut = await page.evaluate((n) => {
        const row = [...document.querySelectorAll('.result-box tbody tr')].find((tr) => tr.cells[0].textContent === String(n));
        return [...row.cells].map((td) => td.scrollWidth - td.clientWidth);
      }, ROWS);
      assert.deepEqual(cut, [0, 0, 0, 0], 'cells cut short');
    });

    test('the result\'s scroll bar is thin and dark, as on the rest of the page', async () => {
      // the last test left the large result shown: its box scrolls
      const strip = await page.evaluate(() => {
        const box = document.querySelector('.result-box');
        const r = box.getBoundingClientRect();
        return { bar: box.offsetWidth - box.clientWidth - 2 * box.clientLeft, x: r.right - 11, y: r.top + 40, width: 10, height: r.height - 80 };
      });
      assert.ok(strip.bar <= 8, `a scroll bar ${strip.bar}px wide`);
      const png = await page.screenshot({ clip: { x: strip.x, y: strip.y, width: strip.width, height: strip.height }, encoding: 'base64' });
      // the brightest channel of any pixel there, read back through a canvas of the page
      const brightest = await page.evaluate(async (data) => {
        const img = new Image();
        img.src = `data:image/png;base64,${data}`;
        await img.decode();
        const canvas = Object.assign(document.createElement('canvas'), { width: img.width, height: img.height });
        const context = canvas.getContext('2d');
        context.drawImage(img, 0, 0);
        const { data: pixels } = context.getImageData(0, 0, img.width, img.height);
        let most = 0;
        for (let i = 0; i < pixels.length; i += 4) most = Math.max(most, pixels[i], pixels[i + 1], pixels[i + 2]);
        return most;
      }, png);
      assert.ok(brightest < 0x60, `the brightest pixel by the box's right edge is ${brightest} of 255`);
    });

    test('a small result is drawn whole', { timeout: 120000 }, async () => {
      await page.evaluate(() => {
        const area = document.querySelector('textarea.editor-input');
        area.focus();
        area.select();
      });
      await page.keyboard.press('Delete');
      await page.type('textarea.editor-input', 'SELECT * FROM big ORDER BY id LIMIT 3');
      await page.keyboard.press('Escape');
      await page.click('button.run');
      await page.waitForFunction(() => document.querySelector('.result-bar > span')?.textContent === '3 rows · 3 cols', WAIT);
      const shown = await page.evaluate(shownRows);
      assert.equal(shown.elements, 3);
      assertWholeView(shown, 1, 'three rows', 3);
    });

    test('no script errors', () => {
      assert.deepEqual(view.pageErrors, []);
    });
  });
}
