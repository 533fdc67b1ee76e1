// How quick the web client stays with a long script in its editor and with a large
// result on screen, in a real browser against the real program. Prints each figure
// beside its baseline, measured in the same run and the same browser:
//   - a keystroke in the editor holding a 23 KB script, against one in the empty editor,
//     and holding a 200 KB script (at its end and in its middle), against the floor below;
//   - Load File of a 200 KB script → its first lines shown coloured;
//   - beside them, the floor of the browser's own text area: a plain one holding the
//     same script in the editor's place, with the client's style but none of its code;
//   - a keystroke in the editor with a 20,000 × 7 result shown, against one with a
//     one-row result, each typed once the page has settled after the run that showed it;
//   (cases compared take turns, a few keys each, so that a machine that is quicker in
//   one minute than in the next weighs on each case alike; a key's figure is until its
//   frame is drawn, and beside it the page's own work for it, without the wait for
//   the frame)
//   - showing the Query tab again after Browse;
//   - Run → rows shown (web_results_bench.mjs sets its goals).
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node tests/e2e/web_client_bench.mjs
// (cd web && npm run bench; scripts/bench web_client builds and runs it with its own database)
import { sharedServer, sleep, env } from './web_support.mjs';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openBrowser, openPage } from './web_browser.mjs';
import { openBrowserPage, openSession } from './web_browsers.mjs';
import { migrationScript } from './web_client_scripts.mjs';
import { customersTable } from './web_bench_tables.mjs';

const ROWS = 20000;
// keys typed into each case: its turns of typing, the keys of each turn, and a first
// turn of each that only warms the page's code up
const ROUNDS = 6;
const ROUND_KEYS = 20;
const KEYS = ROUNDS * ROUND_KEYS;
const FRAME_MS = 1000 / 60;
const RUNS = 5;
const SWITCHES = 7;
const SMALL_SCRIPT = 23000;
// how long a single load or run may take before the benchmark gives up
const GIVE_UP_MS = 120000;
const LARGE_SCRIPT = 200000;

const FIXTURE = customersTable(ROWS);
const QUERY = 'select * from customers';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// name → the median of `field` of its keys, for the key times of typeInTurns
const medians = (times, field) => Object.fromEntries(Object.entries(times).map(([name, keys]) => [name, median(keys.map((k) => k[field]))]));
const ms = (x) => `${x.toFixed(1).padStart(7)} ms`;

// In the page: resolves once the frame after the one now under way has been drawn.
const AFTER_PAINT = 'new Promise((r) => requestAnimationFrame(() => setTimeout(r)))';

// In the page: resolves once the page has been idle for three idle periods in a row, each
// of nearly the longest kind, so that what a run leaves behind (sweeping the rows it
// replaced, drawing the rest of a large result) is not charged to the keys after it.
const SETTLED = `new Promise((resolve, reject) => {
  const until = performance.now() + ${GIVE_UP_MS};
  let quiet = 0;
  const check = (idle) => {
    quiet = idle.timeRemaining() >= 45 ? quiet + 1 : 0;
    if (quiet === 3) resolve();
    else if (performance.now() > until) reject(new Error('the page did not settle'));
    else requestIdleCallback(check, { timeout: 1000 });
  };
  requestIdleCallback(check, { timeout: 1000 });
})`;

// Times the keys typed while `window.fwTiming` is set: from the key's event until the
// frame that shows its effect has been drawn (`shown`), and of that the page's own work,
// the key's handling and the drawing of that frame, without the wait for it (`work`).
function timeKeys(page) {
  return page.evaluate(() => {
    window.fwKeys = [];
    let key = null;
    document.addEventListener('keydown', (e) => {
      if (!window.fwTiming) return;
      const k = { event: e.timeStamp, start: performance.now(), handled: null };
      key = k;
      requestAnimationFrame(() => {
        const frame = performance.now();
        setTimeout(() => {
          const end = performance.now();
          window.fwKeys.push({ shown: end - k.event, work: (k.handled ?? k.start) - k.start + end - frame });
        });
      });
    }, { capture: true });
    // after the editor's own handlers, which the page's root runs
    document.addEventListener('input', () => {
      if (key) key.handled = performance.now();
    });
  });
}

// Elements are found with the page's own querySelector, not with Playwright's locators: a
// locator walks every node of the page (into shadow roots too), and with a large result
// on the page the garbage of that walk is collected while the keys after it are timed.
const element = (page, selector) => page.evaluateHandle((s) => document.querySelector(s), selector);
const clickTab = (page, name) => page.evaluate((n) => [...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith(n)).click(), name);
const fileOf = (text) => ({ name: 'script.sql', mimeType: 'application/sql', buffer: Buffer.from(text) });

// Types `count` keys into the text area `area` with the caret at `at` (a share of the
// text; 1: its end): runs of ten characters, each then deleted, so the text is as it
// was. Returns the times of the keys.
async function typeKeys(page, count, at = 1, area = 'textarea.editor-input') {
  await page.evaluate(({ selector, share }) => {
    const el = document.querySelector(selector);
    el.focus();
    const text = el.value;
    const caret = share === 1 ? text.length : text.indexOf('\n', Math.floor(text.length * share));
    el.setSelectionRange(caret, caret);
  }, { selector: area, share: at });
  const from = await page.evaluate(() => {
    window.fwTiming = true;
    return window.fwKeys.length;
  });
  for (let i = 0; i < count; i += 1) {
    // each key at another point of the frame, the same points for every case: a key sent
    // right after the last one was drawn lands at the same point each time, and whether
    // that point is just before or just after a frame would decide the whole figure
    await sleep(((i * 7) % count) / count * FRAME_MS);
    await page.keyboard.press(i % 20 < 10 ? 'x' : 'Backspace');
    await page.waitForFunction((n) => window.fwKeys.length === n, from + i + 1);
  }
  return page.evaluate((n) => {
    window.fwTiming = false;
    return window.fwKeys.slice(n);
  }, from);
}

// A plain text area holding `text` in the editor's place (the editor set aside
// meanwhile), grown to the height of its text as the editor is: what the browser's own
// text area costs. Returns what puts the editor back.
async function bareArea(page, text) {
  await page.evaluate((t) => {
    const editor = document.querySelector('.editor');
    const bare = Object.assign(document.createElement('textarea'), { className: 'editor-input fw-bare', spellcheck: false, value: t });
    editor.style.display = 'none';
    editor.after(bare);
    bare.style.height = `${bare.scrollHeight + bare.offsetHeight - bare.clientHeight}px`;
  }, text);
  return () => page.evaluate(() => {
    document.querySelector('.fw-bare').remove();
    document.querySelector('.editor').style.display = '';
  });
}

// Each case in turn, ROUND_KEYS keys at a time, after a turn that is not counted.
// `cases`: name → { setUp(): what undoes it, at, area }. Returns name → the key times.
async function typeInTurns(page, cases) {
  const times = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const [name, { setUp, at, area }] of Object.entries(cases)) {
      const undo = await setUp();
      const keys = await typeKeys(page, ROUND_KEYS, at, area);
      if (round > 0) times[name].push(...keys);
      await undo?.();
    }
  }
  return times;
}

// Empties the editor as a user would: select all, delete.
async function clearEditor(page) {
  await page.evaluate(() => document.querySelector('textarea.editor-input').focus());
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
}

// Puts `text` into the editor through Load File, in place of what it holds.
async function putText(page, text) {
  await (await element(page, 'input[type=file]')).setInputFiles(fileOf(text));
  await page.waitForFunction((t) => document.querySelector('textarea.editor-input').value === t, text);
}

// Empties the editor, puts `text` into it through Load File and times until its first
// lines are drawn coloured.
async function loadFile(page, text) {
  await clearEditor(page);
  await page.evaluate(() => {
    window.fwLoad = { start: null, shown: null };
    document.querySelector('input[type=file]').addEventListener('change', () => {
      window.fwLoad.start = performance.now();
    }, { capture: true, once: true });
  });
  await (await element(page, 'input[type=file]')).setInputFiles(fileOf(text));
  const firstWord = text.match(/[A-Za-z]+/)[0];
  return page.evaluate(`new Promise((resolve, reject) => {
    const until = performance.now() + ${GIVE_UP_MS};
    const check = () => {
      const spans = [...document.querySelectorAll('.editor-mirror .editor-line span')];
      if (document.querySelector('textarea.editor-input').value.length === ${text.length}
          && spans.some((s) => s.textContent.includes(${JSON.stringify(firstWord)}))) {
        ${AFTER_PAINT}.then(() => resolve(performance.now() - window.fwLoad.start));
      } else if (performance.now() > until) {
        reject(new Error('the loaded script was not shown'));
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  })`);
}

// Click Run and time until the result of `rows` rows is shown.
function runToRows(page, rows = ROWS) {
  return page.evaluate(`new Promise((resolve, reject) => {
    const start = performance.now();
    document.querySelector('button.run').click();
    let cleared = false;
    const check = () => {
      // the grid draws only the rows near its view: the result is shown once its bar
      // gives the count and its first row is drawn
      const count = document.querySelector('.result-bar > span')?.textContent ?? '';
      const first = document.querySelector('.result-box tbody td.row-number')?.textContent;
      if (!count.startsWith('${rows} rows ')) cleared = true;
      if (cleared && count.startsWith('${rows} rows ') && first === '1') {
        ${AFTER_PAINT}.then(() => resolve(performance.now() - start));
      } else if (performance.now() - start > ${GIVE_UP_MS}) {
        reject(new Error('the result was not shown'));
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  })`);
}

// The key cases of the editor and of the plain text areas: name → the medians of their
// keys' `shown` and `work` times.
async function editorKeys(page, small, large) {
  // the editor's cases in an order where none empties a long script (what that leaves
  // behind would weigh on the next case); the plain text areas after them, for the
  // same reason
  const inEditor = (text, at = 1) => ({ setUp: () => (text ? putText(page, text) : clearEditor(page)), at });
  const plain = (text) => ({ setUp: () => bareArea(page, text), area: 'textarea.fw-bare' });
  const typed = {
    ...await typeInTurns(page, { large: inEditor(large), largeMiddle: inEditor(large, 0.5), small: inEditor(small), empty: inEditor('') }),
    ...await typeInTurns(page, { bareEmpty: plain(''), bareSmall: plain(small), bareLarge: plain(large) }),
  };
  return { shown: medians(typed, 'shown'), work: medians(typed, 'work') };
}

const verdict = (ok) => (ok ? 'ok' : 'MISSED');

// The lines of the key figures, each against its goal.
function keyLines({ shown, work }) {
  const ratio = (name, base) => `${(work[name] / work[base]).toFixed(2)}×`;
  const against = (x, base, goal) => `${ms(x)}   ${(x / base).toFixed(2)}× baseline, goal ≤ ${goal}×: ${verdict(x <= goal * base)}`;
  const key = (name, goal) => `${against(shown[name], shown.empty, goal)}   (work ${ratio(name, 'empty')})`;
  // a key with a long script is held against the browser's own text area holding it
  const overBare = (name) => `${ms(shown[name])}   ${(shown[name] / shown.bareLarge).toFixed(2)}× the plain text area with it, goal ≤ 1.1×: ${verdict(shown[name] <= 1.1 * shown.bareLarge)}   (work ${ratio(name, 'bareLarge')})`;
  const overFloor = (name, bare) => `${ms(shown[bare])}   (floor, ${(shown[bare] / shown.bareEmpty).toFixed(2)}× the empty one, work ${ratio(bare, 'bareEmpty')}; the editor is ${(shown[name] / shown[bare]).toFixed(2)}× it)`;
  return [
    `  keystroke, empty editor          ${ms(shown.empty)}   (baseline; the page's own work ${work.empty.toFixed(1)} ms)`,
    `  keystroke, 23 KB script, at end  ${key('small', 1.25)}`,
    `  keystroke, 200 KB script, at end ${overBare('large')}`,
    `  keystroke, 200 KB script, middle ${overBare('largeMiddle')}`,
    `  plain text area, empty           ${ms(shown.bareEmpty)}   (floor; the editor is ${(shown.empty / shown.bareEmpty).toFixed(2)}× it)`,
    `  plain text area, 23 KB, at end   ${overFloor('small', 'bareSmall')}`,
    `  plain text area, 200 KB, at end  ${overFloor('large', 'bareLarge')}`,
  ];
}

// puppeteer's page (Firefox's) with the calls of Playwright's that the key cases make;
// files for Load File are written under `files`.
function likePlaywright(page, files) {
  let written = 0;
  const press = async (combo) => {
    const keys = combo.split('+');
    const key = keys.pop();
    for (const m of keys) await page.keyboard.down(m);
    await page.keyboard.press(key === 'A' ? 'KeyA' : key);
    for (const m of keys.reverse()) await page.keyboard.up(m);
  };
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    evaluateHandle: async (fn, arg) => {
      const handle = await page.evaluateHandle(fn, arg);
      return {
        setInputFiles: async ({ name, buffer }) => {
          const file = join(files, `${written += 1}-${name}`);
          writeFileSync(file, buffer);
          await handle.uploadFile(file);
        },
      };
    },
    waitForFunction: (fn, arg) => page.waitForFunction(fn, { timeout: GIVE_UP_MS }, arg),
    keyboard: { press },
  };
}

// The key cases in Firefox, through puppeteer.
async function firefoxKeys(small, large) {
  const files = mkdtempSync(join(tmpdir(), 'fw-bench-'));
  const session = await openSession('firefox', { pg: sharedServer(), database: `fw_web_bench_ff_${process.pid}`, fixture: FIXTURE });
  try {
    const { page: raw, pageErrors } = await openBrowserPage(session);
    const page = likePlaywright(raw, files);
    await raw.waitForSelector('.list-entry');
    await page.evaluate(() => [...document.querySelectorAll('.list-entry')].find((e) => e.textContent.includes('customers')).click());
    await raw.waitForSelector('[role=tab]');
    await clickTab(page, 'Query');
    await raw.waitForSelector('textarea.editor-input');
    await timeKeys(page);
    const keys = await editorKeys(page, small, large);
    if (pageErrors.length) throw new Error(`errors in the page: ${pageErrors.join(' ')}`);
    return keys;
  } finally {
    await session.close();
    rmSync(files, { recursive: true, force: true });
  }
}

async function main() {
  if (!env.FW_BINARY || !env.FW_TEST_PGHOST) {
    console.error('needs FW_BINARY and FW_TEST_PG* (scripts/bench web_client sets them)');
    process.exit(2);
  }
  const session = await openBrowser({ pg: sharedServer(), database: `fw_web_bench_${process.pid}`, fixture: FIXTURE });
  try {
    const { outside, page, pageErrors } = await openPage(session);
    await page.locator('.list-entry', { hasText: 'customers' }).click();
    await page.locator('.panel-subtitle', { hasText: `of ${ROWS.toLocaleString('en-US')} rows` }).waitFor();
    await clickTab(page, 'Query');

    await timeKeys(page);
    const small = migrationScript(SMALL_SCRIPT);
    const large = migrationScript(LARGE_SCRIPT);
    const loads = [];
    for (let i = 0; i < RUNS; i += 1) loads.push(await loadFile(page, large));
    const load = median(loads);
    const { shown, work } = await editorKeys(page, small, large);

    // a key with the large result shown and one with a one-row result shown, in turns,
    // each turn running its query first
    const runs = [];
    const withResult = (sql, rows) => ({
      setUp: async () => {
        await clearEditor(page);
        await page.keyboard.insertText(sql);
        const time = await runToRows(page, rows);
        if (rows === ROWS) runs.push(time);
        await page.evaluate(SETTLED);
      },
    });
    const withResults = medians(await typeInTurns(page, { oneRow: withResult(`${QUERY} limit 1`, 1), shown: withResult(QUERY, ROWS) }), 'shown');
    const keyBare = withResults.oneRow;
    const keyShown = withResults.shown;
    const run = median(runs);

    const switches = [];
    for (let i = 0; i < SWITCHES; i += 1) {
      await clickTab(page, 'Browse');
      await page.waitForFunction(() => document.querySelector('.grid-box'));
      switches.push(await page.evaluate(`new Promise((resolve) => {
        const start = performance.now();
        [...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Query')).click();
        ${AFTER_PAINT}.then(() => resolve(performance.now() - start));
      })`));
      await page.waitForFunction(() => document.querySelector('.result-box'));
    }
    const switchBack = median(switches);

    if (outside.length) throw new Error(`requests to other hosts: ${outside.join(' ')}`);
    if (pageErrors.length) throw new Error(`errors in the page: ${pageErrors.join(' ')}`);

    console.log(`web client editor in chromium, scripts of ordinary migration statements (medians of ${KEYS} keys, the cases in turns)`);
    for (const line of keyLines({ shown, work })) console.log(line);
    console.log(`  Load File 200 KB → lines shown   ${ms(load)}   goal ≤ 500 ms: ${verdict(load <= 500)}`);
    console.log(`web client, ${ROWS.toLocaleString('en-US')} × 7 result of "${QUERY}" (medians)`);
    console.log(`  keystroke, a 1-row result shown ${ms(keyBare)}   (baseline, ${KEYS} keys, the two in turns)`);
    console.log(`  keystroke, result shown         ${ms(keyShown)}   ${(keyShown / keyBare).toFixed(2)}× baseline, goal ≤ 1.25×: ${verdict(keyShown <= 1.25 * keyBare)}`);
    console.log(`  Browse → Query tab shown        ${ms(switchBack)}   goal ≤ 100 ms: ${verdict(switchBack <= 100)}`);
    console.log(`  Run → rows shown                ${ms(run)}   (the results benchmark has its goals)`);
  } finally {
    await session.close();
  }
  const firefox = await firefoxKeys(migrationScript(SMALL_SCRIPT), migrationScript(LARGE_SCRIPT));
  console.log(`web client editor in firefox (medians of ${KEYS} keys, the cases in turns)`);
  for (const line of keyLines(firefox)) console.log(line);
}

await main();
