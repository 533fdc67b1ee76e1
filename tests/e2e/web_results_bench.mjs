// How quick a large query result shows in the web client, in chromium and in Firefox,
// against the real program. For each browser it prints:
//   - Run → rows shown for a result of 10,000 and one of 100,000 rows (7 columns), the
//     two in turns, and their ratio; beside them when the reply itself had arrived;
//   - scrolling to a far row (the end, the middle, back to the top, and rows between) in
//     frames: how many frames are drawn until the row is in view with its cells.
// Goals: 100,000 rows shown within 1 s and within 3× the time of 10,000; a far row
// shown within two frames.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node tests/e2e/web_results_bench.mjs
// (scripts/bench web_client builds and runs it with its own database)
import { env, sharedServer } from './web_support.mjs';
import { customersTable } from './web_bench_tables.mjs';
import { BROWSERS, openBrowserPage, openSession } from './web_browsers.mjs';

const SMALL = 10000;
const LARGE = 100000;
const RUNS = 5;
const GIVE_UP_MS = 120000;
// shares of the way down the result that the view jumps to
const JUMPS = [1, 0.5, 0, 0.9, 0.1, 0.73, 0.27, 1];
const GOAL_MS = 1000;
const GOAL_RATIO = 3;
const GOAL_FRAMES = 2;

const FIXTURE = customersTable(LARGE);
const query = (rows) => `select * from customers order by id limit ${rows}`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(0).padStart(6)} ms`;
const verdict = (ok) => (ok ? 'ok' : 'MISSED');

// Puts `sql` into the editor as typed text, in place of what it holds.
async function setQuery(page, sql) {
  await page.evaluate(() => {
    const area = document.querySelector('textarea.editor-input');
    area.focus();
    area.select();
  });
  await page.keyboard.press('Delete');
  await page.keyboard.type(sql);
  await page.keyboard.press('Escape');
}

// In the page: clicks Run and resolves, once the frame showing the result's first row
// and its count has been drawn, with the time from the click and the time its reply
// had come in.
const RUN_TO_ROWS = `(rows) => new Promise((resolve, reject) => {
  performance.clearResourceTimings();
  const start = performance.now();
  document.querySelector('button.run').click();
  const check = () => {
    const count = document.querySelector('.result-bar > span')?.textContent;
    const first = document.querySelector('.result-box tbody td.row-number');
    if (count === rows + ' rows · 7 cols' && first?.textContent === '1') {
      requestAnimationFrame(() => setTimeout(() => {
        const reply = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/api/query'));
        resolve({ shown: performance.now() - start, reply: reply ? reply.responseEnd - start : NaN });
      }));
    } else if (performance.now() - start > ${GIVE_UP_MS}) {
      reject(new Error('the result was not shown'));
    } else {
      requestAnimationFrame(check);
    }
  };
  requestAnimationFrame(check);
})`;

// In the page: jumps the result's view to `share` of its height and counts the frames
// until the row that belongs at the view's top (or the last row, at the end) is drawn
// in view with its cells. A frame's animation callbacks run just before it is painted,
// so a row found there is in that frame.
const FRAMES_TO_ROW = `(share, rows) => new Promise((resolve, reject) => {
  const box = document.querySelector('.result-box');
  box.scrollTop = share * (box.scrollHeight - box.clientHeight);
  const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
  let frames = 0;
  const check = () => {
    frames += 1;
    const top = box.querySelector('thead').getBoundingClientRect().bottom;
    const bottom = box.getBoundingClientRect().top + box.clientHeight;
    const inView = [...box.querySelectorAll('tbody tr')].filter((tr) => {
      const r = tr.getBoundingClientRect();
      return tr.cells.length === 8 && r.bottom > top + 1 && r.top < bottom - 1;
    });
    const numbers = inView.map((tr) => Number(tr.cells[0].textContent));
    const last = inView.at(-1)?.getBoundingClientRect();
    const covered = last && (last.bottom >= bottom - 1 || atEnd);
    const right = numbers.length > 0 && (atEnd ? numbers.at(-1) === rows : Math.abs(numbers[0] - share * rows) < rows / 50)
      && numbers.every((n, i) => n === numbers[0] + i) && inView.every((tr) => tr.cells[2].textContent === 'Customer ' + tr.cells[0].textContent);
    if (right && covered) resolve(frames);
    else if (frames > 600) reject(new Error('row not shown after 600 frames at ' + share));
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
})`;

async function measure(kind) {
  const session = await openSession(kind, { pg: sharedServer(), database: `fw_results_bench_${kind}_${process.pid}`, fixture: FIXTURE });
  try {
    const { page, pageErrors, close } = await openBrowserPage(session);
    try {
      await page.waitForSelector('.list-entry', { timeout: GIVE_UP_MS });
      await page.click('.list-entry');
      await page.evaluate(() => [...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Query')).click());
      await page.waitForSelector('textarea.editor-input', { timeout: GIVE_UP_MS });
      const times = { [SMALL]: [], [LARGE]: [] };
      // a first run of each warms the page's code up and is not counted
      for (let round = 0; round <= RUNS; round += 1) {
        for (const rows of [SMALL, LARGE]) {
          await setQuery(page, query(rows));
          const time = await page.evaluate(`(${RUN_TO_ROWS})(${rows})`);
          if (round > 0) times[rows].push(time);
        }
      }
      // the last run left the large result shown
      const frames = [];
      for (const share of JUMPS) frames.push(await page.evaluate(`(${FRAMES_TO_ROW})(${share}, ${LARGE})`));
      if (pageErrors.length) throw new Error(`errors in the page: ${pageErrors.join(' ')}`);
      const shown = (rows) => median(times[rows].map((t) => t.shown));
      const reply = (rows) => median(times[rows].map((t) => t.reply));
      // the page's own part: from the reply's last byte to the rows shown
      const own = (rows) => median(times[rows].map((t) => t.shown - t.reply));
      return {
        small: shown(SMALL), large: shown(LARGE), smallReply: reply(SMALL), largeReply: reply(LARGE),
        smallOwn: own(SMALL), largeOwn: own(LARGE), frames,
      };
    } finally {
      await close();
    }
  } finally {
    await session.close();
  }
}

async function main() {
  if (!env.FW_BINARY || !env.FW_TEST_PGHOST) {
    console.error('needs FW_BINARY and FW_TEST_PG* (scripts/bench web_client sets them)');
    process.exit(2);
  }
  let missed = false;
  for (const kind of BROWSERS) {
    const m = await measure(kind);
    const ratio = m.large / m.small;
    const most = Math.max(...m.frames);
    missed ||= m.large > GOAL_MS || ratio > GOAL_RATIO || most > GOAL_FRAMES;
    console.log(`web client in ${kind}, results of "${query('N')}" (7 columns; medians of ${RUNS} runs of each, in turns)`);
    const parts = (reply, own) => `(reply in at ${reply.toFixed(0)} ms, the page's own part after it ${own.toFixed(0)} ms)`;
    console.log(`  Run → rows shown, ${SMALL.toLocaleString('en-US')} rows   ${ms(m.small)}   baseline ${parts(m.smallReply, m.smallOwn)}`);
    console.log(`  Run → rows shown, ${LARGE.toLocaleString('en-US')} rows  ${ms(m.large)}   goal ≤ ${GOAL_MS} ms: ${verdict(m.large <= GOAL_MS)}; `
      + `${ratio.toFixed(2)}× baseline, goal ≤ ${GOAL_RATIO}×: ${verdict(ratio <= GOAL_RATIO)} ${parts(m.largeReply, m.largeOwn)}`);
    console.log(`  scroll to a far row            ${String(most).padStart(6)} frames (most of ${JUMPS.length} jumps: ${m.frames.join(' ')}), `
      + `goal ≤ ${GOAL_FRAMES}: ${verdict(most <= GOAL_FRAMES)}`);
  }
  // like the other benchmarks, a missed goal is printed, not an error
  if (missed) console.log('  (a goal was missed)');
}

await main();
