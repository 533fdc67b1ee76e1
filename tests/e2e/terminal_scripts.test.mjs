// Text of every script in the terminal UI, under tmux (which counts cells with glibc's
// wcwidth, as most Linux terminals do): the frame stays whole and the words read whole
// while the cursor walks a table of them; a name holding a line feed is one list row;
// the Browse title names the table whose rows are shown, also during a search.
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { binary, connectArgs, psql, quote, skip, tmuxServer } from './tmux_support.mjs';

const env = process.env;

const DATABASE = 'fw_e2e_scripts';
const WIDTH = 120;
const HEIGHT = 36;
const { tmux, start, screen, waitFor, keys, type, format, kill } = tmuxServer(`fw-e2e-scripts-${process.pid}`);


// Row n of table "scripts": its word, and its tail marker.
const WORDS = [
  ['Devanagari', 'किताबें '.repeat(8)],
  ['Bengali', 'বাংলা ভাষা বাংলা'],
  ['Tamil', 'தமிழ் மொழி தமிழ்'],
  ['decomposed Hangul', '\u1112\u1161\u11AB\u1100\u116E\u11A8\u110B\u1165 decomposed'],
  ['a ZWJ emoji sequence', 'family \u{1F468}\u200D\u{1F469}\u200D\u{1F467} end'],
  ['an emoji with a modifier', 'thumbs \u{1F44D}\u{1F3FD} ok'],
  ['U+0600 marks', '\u0600\u0601\u0602\u0603\u0604\u0605 marks'],
  ['an unassigned code point', 'a\u0378b unassigned'],
];
// As the screen shows it: a code point that glibc calls not printable as U+FFFD.
const shown = (word) => word.replaceAll('\u0378', '\uFFFD').trimEnd();
const sqlText = (s) => `U&'${[...s].map((c) => {
  const cp = c.codePointAt(0);
  return cp < 0x80 && c !== "'" && c !== '\\' ? c : `\\+${cp.toString(16).padStart(6, '0')}`;
}).join('')}'`;

before(() => {
  if (skip) return;
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`);
  psql(`CREATE DATABASE ${DATABASE}`);
  psql(`CREATE TABLE scripts (n int, word text, tail text);
    INSERT INTO scripts VALUES ${WORDS.map(([, w], i) => `(${i + 1}, ${sqlText(w)}, 'after${i + 1}')`).join(', ')};
    CREATE TABLE ${'"line\nfeed"'} (x int);
    CREATE TABLE zz_other (y int);`, DATABASE);
});

after(() => {
  kill();
  if (!skip) psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`);
});

let sessions = 0;
function startProgram() {
  const command = `${[binary, ...connectArgs(DATABASE)].map(quote).join(' ')}; echo "EXIT=$?"; sleep 600`;
  return start(`s${++sessions}`, command, WIDTH, HEIGHT);
}

const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Every row of the frame begins and ends with the outer box, and every row of the grid
// ends with the grid's border, the scrollbar and the outer border.
function assertFrameWhole(text, what, title = 'scripts') {
  const lines = text.split('\n');
  assert.match(lines[1], /^ ╭─.*╮$/u, `${what}: top border\n${text}`);
  assert.match(lines[HEIGHT - 2], /^ ╰─.*╯$/u, `${what}: bottom border\n${text}`);
  for (let y = 2; y < HEIGHT - 2; y++) assert.match(lines[y], /^ │.*│$/u, `${what}: line ${y}\n${text}`);
  const top = lines.findIndex((l) => l.includes(`╭ ${title} ── `));
  const bottom = lines.findIndex((l, i) => i > top && /╰─+╯.  │$/u.test(l));
  assert.ok(top > 0 && bottom > top, `${what}: the grid's box\n${text}`);
  for (let y = top + 1; y < bottom; y++) assert.match(lines[y], /│[▲▼█║ ]  │$/u, `${what}: grid line ${y}\n${text}`);
}

// A full redraw (a resize there and back) shows what the frames drawn since showed.
async function assertSameAfterFullRedraw(name, text) {
  const width = (t) => t.split('\n')[1].length;
  tmux('resize-window', '-t', name, '-x', String(WIDTH + 2), '-y', String(HEIGHT));
  await waitFor(name, (t) => width(t) > width(text), 'the wider frame');
  tmux('resize-window', '-t', name, '-x', String(WIDTH), '-y', String(HEIGHT));
  // The redraw is written in more than one go: wait for its last line too.
  const whole = (t) => width(t) === width(text) && /^ ╰─.*╯$/u.test(t.split('\n')[HEIGHT - 2]);
  const redrawn = await waitFor(name, whole, 'the whole frame again');
  assert.equal(redrawn, text, 'the screen drawn by changes is the screen drawn whole');
}

test('a table of many scripts walked row by row and column by column', { skip }, async () => {
  const s = startProgram();
  const first = await waitFor(s, ' fernwhistle │ ');
  assertFrameWhole(first, 'first frame', 'line\uFFFDfeed');
  keys(s, 'Down');
  await waitFor(s, ' scripts ── 1-8 of 8 rows · 3 cols ');
  const columns = ['n', 'word', 'tail'];
  const path = [1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1];
  let text = '';
  for (let c = 1; c <= 3; c++) {
    if (c > 1) keys(s, 'l');
    for (const [i, r] of path.entries()) {
      if (i > 0) keys(s, r > path[i - 1] ? 'k' : 'i');
      text = await waitFor(s, ` Preview (${r},${c}) │ ${columns[c - 1]}`, `cell (${r},${c})`);
      const [what, word] = WORDS[r - 1];
      const step = `${what}, cell (${r},${c})`;
      assertFrameWhole(text, step);
      const lines = text.split('\n');
      const value = c === 1 ? String(r) : c === 2 ? shown(word) : `after${r}`;
      // The preview holds the whole value, and so does its row of the grid.
      const preview = lines.findIndex((l) => l.includes(` Preview (${r},${c}) │ `));
      assert.match(lines[preview + 1], new RegExp(`│${escape(value)} *│`, 'u'), `${step}: the preview\n${text}`);
      assert.ok(lines.some((l) => new RegExp(`│ ${r} .*${escape(value)}`, 'u').test(l)), `${step}: the grid row\n${text}`);
      if (c === 2) {
        for (const [k, [, w]] of WORDS.entries()) {
          assert.ok(lines.some((l) => new RegExp(`│ ${k + 1}  ${escape(shown(w))}( |│)`, 'u').test(l)),
            `${step}: row ${k + 1} reads whole\n${text}`);
        }
      }
    }
  }
  await assertSameAfterFullRedraw(s, text);
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});

test('a name holding a line feed is one row of the list, shown as the title shows it', { skip }, async () => {
  const s = startProgram();
  const text = await waitFor(s, ' fernwhistle │ ');
  const lines = text.split('\n');
  const entry = lines.findIndex((l) => l.includes('▸line\uFFFDfeed  0'));
  assert.ok(entry > 0, `the entry on one row\n${text}`);
  assert.match(lines[entry + 1], /^ │ scripts {2}8 /u, 'the next entry on the next row');
  assert.match(lines[entry + 2], /^ │ zz_other {2}0 /u);
  assert.match(text, / line\uFFFDfeed ── 0-0 of 0 rows · 0 cols /u, 'the title shows it the same way');
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
});

test('during a search the Browse title names the table whose rows are shown', { skip }, async () => {
  const s = startProgram();
  await waitFor(s, ' fernwhistle │ ');
  keys(s, 'Down');
  await waitFor(s, ' scripts ── 1-8 of 8 rows · 3 cols ');
  keys(s, '/');
  await waitFor(s, '/ type to filter...');
  type(s, 'zz');
  const searching = await waitFor(s, '▸zz_other  0', 'the other table highlighted');
  assert.match(searching, / scripts ── 1-8 of 8 rows · 3 cols /, 'the rows are still those of scripts');
  assert.doesNotMatch(searching, / zz_other ── /);
  assert.match(searching, /│ 1  1 /u);
  keys(s, 'Enter');
  await waitFor(s, ' zz_other ── 0-0 of 0 rows · 0 cols ');
  keys(s, 'C-q');
  await waitFor(s, 'EXIT=0');
  assert.equal(format(s, '#{alternate_on}'), '0');
});
