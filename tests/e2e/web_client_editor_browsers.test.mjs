// The web client's SQL editor keeps every edit where the user put it, in chromium and in
// Firefox: clicks after keys and scrolls, text that comes without a key, compositions,
// drags past the view and random key sequences, against the real program.
//
//   FW_BINARY=<path to fernwhistle> FW_TEST_PG*=... node --test tests/e2e/web_client_editor_browsers.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { sharedServer, skip } from './web_support.mjs';
import { BROWSERS, openBrowserPage, openSession } from './web_browsers.mjs';
import { migrationScript } from './web_client_scripts.mjs';

const pg = sharedServer();
const FIXTURE = 'CREATE TABLE public.orders (id integer, placed_at timestamp, customer_id integer);';
// long enough for a loaded machine
const WAIT = { timeout: 60000 };
const SCRIPT = migrationScript(250000);
const firstLines = (n) => `${SCRIPT.split('\n').slice(0, n).join('\n')}\n`;
const lineStart = (text, n) => (n === 0 ? 0 : text.split('\n').slice(0, n).join('\n').length + 1);
const inserted = (text, at, what) => text.slice(0, at) + what + text.slice(at);

// Texts of whole scripts compared, with only the place where they differ told.
function sameText(actual, expected, what = 'the text') {
  if (actual === expected) return;
  let i = 0;
  while (actual[i] === expected[i]) i += 1;
  const near = (t) => JSON.stringify(t.slice(Math.max(0, i - 30), i + 30));
  assert.fail(`${what}: differs from offset ${i} (line ${expected.slice(0, i).split('\n').length - 1}), `
    + `${actual.length} characters against ${expected.length}: ${near(actual)} where ${near(expected)} was wanted`);
}

// In the page: the drawn line of the mirror under the middle of what is seen of the
// editor, once the mirror has drawn it: { line, x, y } where (x, y) is the start of its
// first row, or null.
function lineInView() {
  const area = document.querySelector('textarea.editor-input');
  let top = Math.max(0, area.getBoundingClientRect().top);
  let bottom = Math.min(innerHeight, area.getBoundingClientRect().bottom);
  for (let el = area.parentElement; el && el !== document.body; el = el.parentElement) {
    if (getComputedStyle(el).overflowY !== 'visible') {
      const r = el.getBoundingClientRect();
      top = Math.max(top, r.top);
      bottom = Math.min(bottom, r.bottom);
    }
  }
  const middle = (top + bottom) / 2;
  for (const line of document.querySelectorAll('.editor-mirror .editor-line[data-line]')) {
    const r = line.getBoundingClientRect();
    if (r.top <= middle && r.bottom > middle) return { line: Number(line.dataset.line), x: r.left + 1, y: r.top + 9 };
  }
  return null;
}

// Resolves once what scrolls the editor has kept still for a few frames.
function scrollSettled() {
  const position = () => {
    let sum = window.scrollY;
    for (let el = document.querySelector('.editor'); el; el = el.parentElement) sum += el.scrollTop;
    return sum;
  };
  return new Promise((resolve) => {
    let last = position();
    let still = 0;
    const check = () => {
      const now = position();
      still = now === last ? still + 1 : 0;
      last = now;
      if (still >= 5) resolve(now);
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

for (const kind of BROWSERS) {
  describe(`web client editor in ${kind}`, { skip }, () => {
    let session;
    let page;
    let close;
    let pageErrors;
    let files;

    before(async () => {
      files = mkdtempSync(join(tmpdir(), 'fw-editor-'));
      session = await openSession(kind, { pg, database: `fw_web_editor_${kind}_${process.pid}`, fixture: FIXTURE });
      ({ page, pageErrors, close } = await openBrowserPage(session));
      await page.waitForSelector('.list-entry', WAIT);
      await page.evaluate(() => [...document.querySelectorAll('.list-entry')].find((e) => e.textContent.includes('orders')).click());
      await page.waitForSelector('[role=tab]', WAIT);
      await page.evaluate(() => [...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith('Query')).click());
      await page.waitForSelector('textarea.editor-input', WAIT);
    });

    after(async () => {
      await close?.();
      await session?.close();
      rmSync(files, { recursive: true, force: true });
    });

    const area = () => page.$('textarea.editor-input');
    const value = () => page.evaluate(() => document.querySelector('textarea.editor-input').value);
    const selection = () => page.evaluate(() => {
      const el = document.querySelector('textarea.editor-input');
      return [el.selectionStart, el.selectionEnd];
    });
    const focus = () => page.evaluate(() => document.querySelector('textarea.editor-input').focus());
    // a key with its modifiers, as "Control+Shift+End" (letters by their code: "Control+KeyZ")
    const press = async (combo) => {
      const keys = combo.split('+');
      const key = keys.pop();
      for (const m of keys) await page.keyboard.down(m);
      await page.keyboard.press(key);
      for (const m of keys.reverse()) await page.keyboard.up(m);
    };

    // Loads `text` through Load File, in place of what the editor holds, and waits until
    // the editor holds it.
    let loads = 0;
    async function load(text) {
      const file = join(files, `script-${loads += 1}.sql`);
      writeFileSync(file, text);
      await (await page.$('input[type=file]')).uploadFile(file);
      await page.waitForFunction((t) => document.querySelector('textarea.editor-input').value === t, WAIT, text);
    }

    // Scrolls what scrolls the editor back to its top, with the caret left where it is.
    const toTop = () => page.evaluate(() => {
      for (let el = document.querySelector('.editor'); el; el = el.parentElement) el.scrollTop = 0;
      window.scrollTo(0, 0);
    });

    // Clicks the start of the line under the middle of the view, once drawn; its number.
    async function clickLineInView() {
      await page.evaluate(scrollSettled);
      const at = await (await page.waitForFunction(lineInView, WAIT)).jsonValue();
      await page.mouse.click(at.x, at.y);
      return at.line;
    }

    // [what, action, the text it leaves from `text`]
    const firstActs = [
      ['typing a character at the end', () => page.keyboard.type('e'), (t) => `${t}e`],
      ['Ctrl+End', () => press('Control+End'), (t) => t],
      ['ArrowLeft', () => press('ArrowLeft'), (t) => t],
      ['a 3,000 px wheel scroll', async () => {
        const box = await (await area()).boundingBox();
        await page.mouse.move(box.x + 40, Math.min(box.y + 200, 400));
        await page.mouse.wheel({ deltaY: 3000 });
      }, (t) => t],
      ['a tap of Shift', () => press('Shift'), (t) => t],
      ['a tap of Ctrl', () => press('Control'), (t) => t],
      ['Ctrl+C', () => press('Control+KeyC'), (t) => t],
    ];
    for (const lines of [600, 5000]) {
      for (const [what, act, leaves] of firstActs) {
        test(`${lines} lines loaded: a click after ${what} puts typed text on the line clicked`, async () => {
          const text = firstLines(lines);
          await load(text);
          await toTop();
          await focus();
          await act();
          const n = await clickLineInView();
          await page.keyboard.type('XYZ');
          const edited = leaves(text);
          sameText(await value(), inserted(edited, lineStart(edited, n), 'XYZ'), `typed on line ${n}`);
        });
      }
    }

    test('text inserted without a key after Load File goes in at the caret, out of view or not', async () => {
      const text = firstLines(1500);
      await load(text);
      await toTop();
      await focus();
      // the caret is at the end of the loaded text, far below what is seen
      await page.keyboard.sendCharacter('😀');
      sameText(await value(), `${text}😀`);
      const n = await clickLineInView();
      await page.keyboard.sendCharacter('é');
      sameText(await value(), inserted(`${text}😀`, lineStart(text, n), 'é'));
    });

    test('Load File and an accepted completion each undo as one step', async () => {
      const text = firstLines(600);
      await load(text);
      await page.keyboard.type('sel');
      await page.waitForSelector('[role=option]:not([hidden])', WAIT);
      await press('Tab');
      sameText(await value(), `${text}SELECT`);
      await press('Control+KeyZ');
      sameText(await value(), `${text}sel`);
      const other = firstLines(50);
      await load(other);
      await focus();
      await press('Control+KeyZ');
      sameText(await value(), `${text}sel`);
      await press('Control+Shift+KeyZ');
      sameText(await value(), other);
    });

    if (kind === 'chromium') {
      // (Firefox cannot be given a composition from outside: WebDriver BiDi has none)
      test('a composition undoes in one step', async () => {
        const text = firstLines(600);
        await load(text);
        await focus();
        const cdp = await page.createCDPSession();
        try {
          for (const step of ['k', 'か', 'かn']) {
            await cdp.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
          }
          await cdp.send('Input.insertText', { text: 'かな' });
        } finally {
          await cdp.detach();
        }
        sameText(await value(), `${text}かな`);
        await press('Control+KeyZ');
        sameText(await value(), text);
      });
    }

    test('a drag on past the bottom of the view selects all it went over', async () => {
      const text = firstLines(5000);
      await load(text);
      await toTop();
      await page.evaluate(scrollSettled);
      const from = await (await page.waitForFunction(lineInView, WAIT)).jsonValue();
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      // down past what was seen (the wheel moves the view while the button is held),
      // then back into the view
      const box = await (await area()).boundingBox();
      await page.mouse.move(from.x + 40, from.y + 100, { steps: 4 });
      await page.mouse.wheel({ deltaY: 6000 });
      await page.evaluate(scrollSettled);
      const to = await (await page.waitForFunction(lineInView, WAIT)).jsonValue();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      await page.mouse.up();
      assert.ok(to.line > from.line + 200, `dragged from line ${from.line} to ${to.line} (${box.height} px)`);
      assert.deepEqual(await selection(), [lineStart(text, from.line), lineStart(text, to.line)]);
      await press('Delete');
      sameText(await value(), text.slice(0, lineStart(text, from.line)) + text.slice(lineStart(text, to.line)));
    });

    // A seeded run of editing keys ends with the text and selection a plain text area of
    // the same browser and width gives for the same keys.
    test('a random key sequence edits as a plain text area does', async (t) => {
      const seed = Number(process.env.FW_EDITOR_SEED ?? 20261216);
      t.diagnostic(`seed ${seed} (FW_EDITOR_SEED repeats a run)`);
      let state = seed;
      const random = (n) => {
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor((state / 2147483648) * n);
      };
      const moves = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'];
      const forms = ['', 'Shift+', 'Control+', 'Control+Shift+'];
      // typed text holds no letters, so that no completion is offered for it
      const typed = ['1', '2', ' ', ';', '(', ')', ',', "'", '-', '*', '\n'];
      const keys = Array.from({ length: 300 }, () => {
        const r = random(10);
        if (r < 3) return { type: typed[random(typed.length)] };
        if (r < 8) return { press: forms[random(forms.length)] + moves[random(moves.length)] };
        return { press: (random(2) ? 'Control+' : '') + (random(2) ? 'Backspace' : 'Delete') };
      });
      const text = firstLines(600);
      const start = lineStart(text, 300) + 4;
      const play = async (bare) => {
        const trail = [];
        for (const key of keys) {
          if (key.type) await page.keyboard.type(key.type);
          else await press(key.press);
          // a completion offered after a deletion is put away (Escape does nothing in a
          // plain text area)
          if (!bare && await page.$('[role=option]:not([hidden])')) await press('Escape');
          trail.push(await page.evaluate(() => {
            const el = document.activeElement;
            return [el.value.length, el.selectionStart, el.selectionEnd];
          }));
          // the mirror shows the text the text area holds (it follows each key's edit)
          if (!bare) {
            const wrong = await page.evaluate(() => {
              const lines = document.querySelector('textarea.editor-input').value.split('\n');
              const drawn = [...document.querySelectorAll('.editor-mirror .editor-line[data-line]')];
              const bad = drawn.find((e) => e.textContent !== lines[Number(e.dataset.line)]);
              return bad ? [Number(bad.dataset.line), bad.textContent, lines[Number(bad.dataset.line)]] : null;
            });
            assert.equal(wrong, null, `the mirror after key ${trail.length - 1} (${JSON.stringify(key)})`);
          }
        }
        return { trail, text: await page.evaluate(() => document.activeElement.value) };
      };

      // the plain text area in the editor's place, with the editor's style
      await page.evaluate((t0, at) => {
        const editor = document.querySelector('textarea.editor-input');
        const bare = Object.assign(document.createElement('textarea'), { className: 'editor-input fw-bare', spellcheck: false, value: t0 });
        editor.style.display = 'none';
        editor.after(bare);
        bare.style.height = `${bare.scrollHeight + bare.offsetHeight - bare.clientHeight}px`;
        bare.focus();
        bare.setSelectionRange(at, at);
      }, text, start);
      const plain = await play(true);
      await page.evaluate(() => {
        document.querySelector('.fw-bare').remove();
        document.querySelector('textarea.editor-input').style.display = '';
      });

      await load(text);
      await page.evaluate((at) => {
        const el = document.querySelector('textarea.editor-input');
        el.focus();
        el.setSelectionRange(at, at);
      }, start);
      const ours = await play(false);
      const step = ours.trail.findIndex((s, i) => s.join() !== plain.trail[i].join());
      assert.equal(step, -1, `first differs after key ${step} (${JSON.stringify(keys[step])}): ${ours.trail[step]} against ${plain.trail[step]}`);
      sameText(ours.text, plain.text);
    });

    test('no script errors', () => {
      assert.deepEqual(pageErrors, []);
    });
  });
}
