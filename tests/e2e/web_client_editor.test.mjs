// The web client's SQL editor with long scripts, in a real browser against the real
// program: lines far from the top are coloured from what the lines above left open,
// only the lines near the view are drawn while the text area holds the whole text,
// typing and completing in the middle change only what they should, and the coloured
// lines stay under the text area's own wrapped lines.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_client_editor.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { sharedServer, skip } from './web_support.mjs';
import { openClient, screenshot } from './web_browser.mjs';
import { migrationScript } from './web_client_scripts.mjs';

const pg = sharedServer();
const FIXTURE = 'CREATE TABLE public.orders (id integer, placed_at timestamp, customer_id integer);';

const COLOURS = {
  comment: 'rgb(82, 82, 91)',
  string: 'rgb(134, 239, 172)',
  keyword: 'rgb(125, 211, 252)',
  number: 'rgb(251, 191, 36)',
};

// long enough for a loaded machine
const WAIT = { timeout: 60000 };
const lineOf = (text, n) => text.split('\n')[n];

describe('web client editor with long scripts', { skip }, () => {
  let client;
  let page;

  before(async () => {
    client = await openClient({ pg, database: `fw_web_editor_${process.pid}`, fixture: FIXTURE });
    ({ page } = client);
    await page.locator('.list-entry', { hasText: 'orders' }).click();
    await page.getByRole('tab', { name: /^Query/ }).click();
    await editor().waitFor();
  });

  after(() => client?.close());

  const editor = () => page.locator('textarea.editor-input');
  const wholeText = () => editor().evaluate((el) => el.value);
  const selection = () => editor().evaluate((el) => [el.selectionStart, el.selectionEnd]);

  // empties the editor as a user would, then loads `text` through Load File (which the
  // editor holds as `shown`)
  async function load(text, shown = text) {
    await editor().focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Delete');
    await page.locator('input[type=file]').setInputFiles({ name: 'long.sql', mimeType: 'application/sql', buffer: Buffer.from(text) });
    await page.waitForFunction((t) => document.querySelector('textarea.editor-input').value === t, shown, WAIT);
  }

  // The spans of line `n` as the mirror draws it, once it is drawn: [text, colour].
  async function drawnLine(n) {
    const line = page.locator(`.editor-mirror [data-line="${n}"]`);
    await line.waitFor(WAIT);
    return line.locator('span:not([hidden])').evaluateAll((spans) => spans.map((s) => [s.textContent, s.style.color]));
  }

  // Puts the caret at `at` and lets the browser bring it into view.
  async function caretTo(at) {
    await editor().focus();
    await editor().evaluate((el, pos) => el.setSelectionRange(pos, pos), at);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowRight');
  }

  // (from the top first: a caret that does not move is not brought into view)
  const endOfText = async () => {
    await editor().focus();
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+End');
  };
  const startOfText = async () => {
    await editor().focus();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Control+Home');
  };

  // [what, text, spans of the body's last line, spans of the line that closes it]
  const filler = 'SELECT 1;\n'.repeat(5000);
  for (const [what, text, inside, closing] of [
    ['a block comment', `/* opened here\n${filler}*/ SELECT 2`, [['SELECT 1;', COLOURS.comment]],
      [['*/ ', COLOURS.comment], ['SELECT ', COLOURS.keyword], ['2', COLOURS.number]]],
    ['a string', `SELECT 'opened here\n${filler}' AS s`, [['SELECT 1;', COLOURS.string]],
      [["' ", COLOURS.string], ['AS ', COLOURS.keyword], ['s', 'rgb(212, 212, 216)']]],
    ['a dollar-quoted body', `DO $body$\n${filler.replaceAll('1;', "'it''s';")}$body$ LANGUAGE sql`,
      [["SELECT 'it''s';", COLOURS.string]],
      [['$body$ ', COLOURS.string], ['LANGUAGE sql', 'rgb(212, 212, 216)']]],
  ]) {
    test(`${what} opened 5,000 lines above the end still colours the last lines after scrolling there`, async () => {
      await load(text);
      const last = text.split('\n').length - 1;
      assert.equal(await page.locator(`.editor-mirror [data-line="${last}"]`).count(), 0, 'the end is not drawn before it is scrolled to');
      await endOfText();
      assert.deepEqual(await drawnLine(last - 1), inside);
      assert.deepEqual(await drawnLine(last), closing);
    });
  }

  test('a 200 KB script draws a bounded number of lines, near the view, wherever it is scrolled', async () => {
    const text = migrationScript(200000);
    await load(text);
    const lines = text.split('\n').length;
    const drawn = () => page.locator('.editor-mirror .editor-line[data-line]').evaluateAll((els) => els.map((e) => Number(e.dataset.line)));
    const first = await drawn();
    assert.ok(first.length > 0 && first.length <= 200, `${first.length} lines drawn`);
    assert.equal(first[0], 0);
    await endOfText();
    await page.locator(`.editor-mirror [data-line="${lines - 1}"]`).waitFor(WAIT);
    const atEnd = await drawn();
    assert.ok(atEnd.length <= 200, `${atEnd.length} lines drawn at the end`);
    // every drawn line holds the text area's line of that number
    const texts = await page.locator('.editor-mirror .editor-line[data-line]').allTextContents();
    atEnd.forEach((n, k) => assert.equal(texts[k], lineOf(text, n)));
  });

  // Loads a 200 KB script and puts the caret at the start of an INSERT line in its
  // middle (line n, at offset `at`), whose neighbours are code.
  async function caretInMiddle() {
    const text = migrationScript(200000);
    await load(text);
    const lines = text.split('\n');
    const n = lines.findIndex((l, i) => i >= lines.length / 2 && l.startsWith('INSERT INTO'));
    const at = lines.slice(0, n).join('\n').length + 1;
    await caretTo(at);
    // (the editor draws the lines the browser scrolled to in its next frame)
    await page.locator(`.editor-mirror [data-line="${n}"]`).waitFor(WAIT);
    return { text, lines, n, at };
  }

  test('typing in the middle of a long script changes that place only, and re-colours the lines below', async () => {
    const { text, lines, n, at } = await caretInMiddle();
    await page.keyboard.type('/* ');
    const edited = `${text.slice(0, at)}/* ${text.slice(at)}`;
    assert.equal(await wholeText(), edited);
    assert.deepEqual(await selection(), [at + 3, at + 3]);
    // the comment now reaches over the lines below, and not above
    assert.deepEqual((await drawnLine(n + 1)).map(([, c]) => c), [COLOURS.comment]);
    assert.equal((await drawnLine(n - 1))[0][1], COLOURS.keyword);
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Backspace');
    assert.equal(await wholeText(), text);
    const below = await drawnLine(n + 1);
    assert.equal(below.map(([t]) => t).join(''), lines[n + 1]);
    assert.equal(below[0][1], COLOURS.keyword, 'the lines below are code again');
  });

  test('a completion in the middle of a long script takes the word before the caret', async () => {
    const { text, n, at } = await caretInMiddle();
    await page.keyboard.type('ord');
    await page.getByRole('option', { name: 'ORDER', exact: true }).waitFor(WAIT);
    await page.keyboard.type('er by cust');
    await page.getByRole('option', { name: 'public.orders.customer_id', exact: true }).waitFor(WAIT);
    await page.keyboard.press('Enter');
    const accepted = `${text.slice(0, at)}order by public.orders.customer_id${text.slice(at)}`;
    assert.equal(await wholeText(), accepted);
    const caret = at + 'order by public.orders.customer_id'.length;
    assert.deepEqual(await selection(), [caret, caret]);
    assert.equal(await page.getByRole('option').count(), 0);
    assert.equal((await drawnLine(n)).map(([t]) => t).join(''), lineOf(accepted, n));
  });

  // Scrolls what scrolls the editor (the nearest box around it that scrolls, or the
  // page) to `share` of its way, without moving the caret, and waits until line `line`
  // is drawn.
  async function scrollEditor(share, line) {
    await page.evaluate((s) => {
      let el = document.querySelector('.editor');
      const scrolls = (e) => e.scrollHeight > e.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(e).overflowY);
      while (el && !scrolls(el)) el = el.parentElement;
      const box = el ?? document.scrollingElement;
      box.scrollTop = s * (box.scrollHeight - box.clientHeight);
    }, share);
    await page.locator(`.editor-mirror [data-line="${line}"]`).waitFor(WAIT);
  }

  test('the text area holds the whole of a 200 KB script wherever it is seen, the mirror the lines there', async () => {
    const text = migrationScript(200000);
    const lines = text.split('\n').length;
    await load(text);
    for (const [where, go] of [
      ['at the top', () => scrollEditor(0, 0)],
      ['in the middle', () => scrollEditor(0.5, Math.floor(lines / 2))],
      ['at the end', () => scrollEditor(1, lines - 1)],
    ]) {
      await go();
      assert.equal(await wholeText(), text, `the text area holds the script ${where}`);
      const drawn = await page.locator('.editor-mirror .editor-line[data-line]').evaluateAll((els) => els.map((e) => [Number(e.dataset.line), e.textContent]));
      assert.ok(drawn.length > 0 && drawn.length <= 200, `${drawn.length} lines drawn ${where}`);
      for (const [n, shown] of drawn) assert.equal(shown, lineOf(text, n), `line ${n} ${where}`);
    }
  });

  test('select-all takes the whole of a long script: typing replaces it, cutting empties it, undo brings it back', async () => {
    const { text } = await caretInMiddle();
    await page.keyboard.press('Control+A');
    assert.deepEqual(await selection(), [0, text.length]);
    // the text area's own select-all (its menu's) means the whole text too
    await caretTo(1);
    await editor().evaluate((el) => el.select());
    assert.deepEqual(await selection(), [0, text.length]);
    await page.keyboard.type('x');
    assert.equal(await wholeText(), 'x');
    await page.keyboard.press('Control+Z');
    assert.equal(await wholeText(), text);
    assert.deepEqual(await selection(), [0, text.length]);
    await page.keyboard.press('Control+X');
    assert.equal(await wholeText(), '');
    await page.keyboard.press('Control+Z');
    assert.equal(await wholeText(), text);
  });

  test('undo and redo reach edits made far apart in a long script, and bring each into view', async () => {
    const { text, n, at } = await caretInMiddle();
    const typed = `${text.slice(0, at)}abc${text.slice(at)}`;
    await page.keyboard.type('abc');
    await endOfText();
    await page.keyboard.type('xyz');
    assert.equal(await wholeText(), `${typed}xyz`);
    await page.keyboard.press('Control+Z');
    assert.equal(await wholeText(), typed);
    await page.keyboard.press('Control+Z');
    assert.equal(await wholeText(), text);
    assert.deepEqual(await selection(), [at, at]);
    await page.locator(`.editor-mirror [data-line="${n}"]`).waitFor(WAIT);
    await page.keyboard.press('Control+Shift+Z');
    assert.equal(await wholeText(), typed);
    assert.deepEqual(await selection(), [at + 3, at + 3]);
    await page.keyboard.type('d');
    await page.keyboard.press('Control+Y');
    assert.equal(await wholeText(), `${text.slice(0, at)}abcd${text.slice(at)}`, 'a new edit ends what can be redone');
  });

  test('a key typed after scrolling away from the caret goes in at the caret, which comes back into view', async () => {
    const { text, n, at } = await caretInMiddle();
    await scrollEditor(0, 0);
    assert.equal(await page.locator(`.editor-mirror [data-line="${n}"]`).count(), 0);
    await page.keyboard.type('q');
    assert.equal(await wholeText(), `${text.slice(0, at)}q${text.slice(at)}`);
    await page.locator(`.editor-mirror [data-line="${n}"]`).waitFor(WAIT);
  });

  test('Page Down in a long script in a tall window moves the caret a whole view down', async () => {
    await page.setViewportSize({ width: 1400, height: 1600 });
    try {
      const { text, n } = await caretInMiddle();
      const lineOfCaret = async () => text.slice(0, (await selection())[0]).split('\n').length - 1;
      // the rows of the editor that can be seen
      const seen = await page.evaluate(() => {
        const box = document.querySelector('textarea.editor-input').getBoundingClientRect();
        return Math.floor((Math.min(innerHeight, box.bottom) - Math.max(0, box.top)) / 18);
      });
      // the caret's line brought to the bottom of what is seen, so that a page down
      // reaches as far below the view as it can
      await page.evaluate((line) => {
        let el = document.querySelector('.editor');
        const scrolls = (e) => e.scrollHeight > e.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(e).overflowY);
        while (el && !scrolls(el)) el = el.parentElement;
        const box = el ?? document.scrollingElement;
        box.scrollTop -= innerHeight - document.querySelector(`.editor-mirror [data-line="${line}"]`).getBoundingClientRect().bottom;
      }, n);
      // (the lines just below what is seen are drawn once the editor has seen the scroll)
      await page.locator(`.editor-mirror [data-line="${n + 4}"]`).waitFor(WAIT);
      await page.keyboard.press('PageDown');
      const moved = (await lineOfCaret()) - n;
      // (the browser moves a page by seven eighths of what is seen)
      assert.ok(moved >= 0.85 * seen && moved <= seen, `moved ${moved} lines, ${seen} seen`);
      assert.equal(await wholeText(), text);
    } finally {
      await page.setViewportSize({ width: 1400, height: 900 });
    }
  });

  test('a click far down a long script puts the caret where it lands; a shift-click selects from the caret above', async () => {
    const text = migrationScript(200000);
    const lines = text.split('\n');
    await load(text);
    await startOfText();
    await scrollEditor(1, lines.length - 1);
    const k = lines.findLastIndex((l) => l.startsWith('INSERT INTO'));
    const target = page.locator(`.editor-mirror [data-line="${k}"]`);
    await target.waitFor(WAIT);
    const at = lines.slice(0, k).join('\n').length + 1;
    const click = async (modifiers) => {
      const box = await target.boundingBox();
      await page.mouse.click(box.x + 1, box.y + box.height / 2, { modifiers });
    };
    await page.keyboard.down('Shift');
    await click();
    await page.keyboard.up('Shift');
    assert.deepEqual(await selection(), [0, at]);
    await click();
    assert.deepEqual(await selection(), [at, at]);
    await page.keyboard.type('Z');
    assert.equal(await wholeText(), `${text.slice(0, at)}Z${text.slice(at)}`);
  });

  test('long, wide and tabbed lines wrap in the mirror as in the text area', async (t) => {
    const long = `INSERT INTO t VALUES (${Array.from({ length: 120 }, (_, i) => `'value ${i}'`).join(', ')});`;
    const lines = [
      'SELECT 1;', long, 'x'.repeat(600), '\tSELECT\t2;\t-- tabs', '漢字のテキスト'.repeat(40), '😀 emoji '.repeat(60),
      '', 'café naïve '.repeat(50), 'a != b || c >= d -- e /* f */ :: g := h -> i <= j === k '.repeat(30), `${'word '.repeat(200)}   `, 'SELECT 3;',
    ];
    const text = `${lines.join('\n')}\n${migrationScript(3000)}`;
    await load(text);
    await startOfText();
    // Where the text area itself puts each line: a copy of it holding the lines above
    // and an empty one is as tall as the text up to that line's end. And the part of
    // the text area that can be seen (inside the window and whatever clips it) against
    // the part the drawn lines cover.
    const check = () => page.evaluate(() => {
      const area = document.querySelector('textarea.editor-input');
      const copy = Object.assign(area.cloneNode(), { tabIndex: -1 });
      Object.assign(copy.style, { height: '0px', minHeight: '0px', overflow: 'hidden', paddingTop: '', paddingBottom: '' });
      area.parentElement.append(copy);
      const rows = area.value.split('\n');
      const drawn = document.querySelector('.editor-lines').getBoundingClientRect().top;
      const tops = [...document.querySelectorAll('.editor-mirror .editor-line[data-line]')].map((line) => {
        const n = Number(line.dataset.line);
        copy.value = `${rows.slice(0, n).join('\n')}\n`;
        return [n, n === 0 ? 0 : copy.scrollHeight - 20 - 18, line.getBoundingClientRect().top - drawn];
      });
      copy.remove();
      const box = area.getBoundingClientRect();
      let seen = { top: Math.max(0, box.top + 11), bottom: Math.min(innerHeight, box.bottom - 11) };
      for (let el = area.parentElement; el && el !== document.body; el = el.parentElement) {
        if (getComputedStyle(el).overflowY !== 'visible') {
          const r = el.getBoundingClientRect();
          seen = { top: Math.max(seen.top, r.top), bottom: Math.min(seen.bottom, r.bottom) };
        }
      }
      const drawnLines = document.querySelectorAll('.editor-mirror .editor-line[data-line]');
      const covered = { top: drawnLines[0].getBoundingClientRect().top, bottom: drawnLines[drawnLines.length - 1].getBoundingClientRect().bottom };
      return { tops, seen, covered, ownScroll: area.scrollHeight - area.clientHeight };
    });
    for (const size of [{ width: 1400, height: 900 }, { width: 400, height: 800 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction((w) => document.querySelector('.editor-lines')?.style.width === `${w}px`,
        await editor().evaluate((el) => el.clientWidth - 20), WAIT);
      const { tops, seen, covered, ownScroll } = await check();
      assert.equal(ownScroll, 0, `the text area is as tall as its text at ${size.width}px`);
      assert.equal(tops[0][0], 0, `lines drawn: ${tops.map(([n]) => n)}`);
      assert.ok(covered.top <= seen.top && covered.bottom >= seen.bottom,
        `lines ${tops.map(([n]) => n)} drawn over ${JSON.stringify(covered)}, ${JSON.stringify(seen)} seen at ${size.width}px`);
      for (const [n, expected, drawn] of tops) assert.equal(drawn, expected, `line ${n} at ${size.width}px`);
    }
    await page.setViewportSize({ width: 1400, height: 900 });
    await screenshot(page, 'editor-wrapped', t);
  });

  test('a file with CR LF and lone CR line ends is coloured line by line as the text area shows it', async () => {
    const file = "SELECT 1;\r\n/* note\r\nstill note */ SELECT 'a';\rSELECT 2;\r\n";
    const shown = 'SELECT 1;\n/* note\nstill note */ SELECT \'a\';\nSELECT 2;\n';
    await load(file, shown);
    assert.equal(await wholeText(), shown);
    assert.deepEqual(await page.locator('.editor-mirror .editor-line[data-line]').allTextContents(), shown.split('\n'));
    assert.deepEqual((await drawnLine(3))[0], ['SELECT ', COLOURS.keyword]);
  });

  test('no script errors and no request to another host', () => {
    assert.deepEqual(client.pageErrors, []);
    assert.deepEqual(client.outside, []);
  });
});
