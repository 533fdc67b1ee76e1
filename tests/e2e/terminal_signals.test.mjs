// The terminal given back whatever happens to the process from outside, under tmux:
// stopped (SIGTSTP) and continued (SIGCONT), and started with standard error closed.
// (SIGTERM, SIGHUP, SIGINT and SIGQUIT: terminal.test.mjs.)
// Needs FW_BINARY and the FW_TEST_PG* variables (scripts/test sets them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binary, connectArgs, psql, quote, skip, tmuxServer } from './tmux_support.mjs';

const env = process.env;

const DATABASE = 'fw_e2e_signals';
const WIDTH = 120;
const HEIGHT = 36;
const scratch = mkdtempSync(join(tmpdir(), 'fw-e2e-signals-'));
const { tmux, start, waitFor, keys, format, pastesBracketed, kill } = tmuxServer(`fw-e2e-signals-${process.pid}`);


before(() => {
  if (skip) return;
  psql(`DROP DATABASE IF EXISTS ${DATABASE}`);
  psql(`CREATE DATABASE ${DATABASE}`);
  psql(`CREATE TABLE alpha (id int); INSERT INTO alpha VALUES (1), (2), (3);
    CREATE TABLE beta (id int, note text); INSERT INTO beta VALUES (1, 'b');`, DATABASE);
});

after(() => {
  kill();
  if (!skip) psql(`DROP DATABASE IF EXISTS ${DATABASE} WITH (FORCE)`);
  rmSync(scratch, { recursive: true, force: true });
});

let sessions = 0;
// The program through a shell that keeps the terminal settings from before and after,
// with the program's pid in a file (the inner shell execs it); `redirect` goes on the exec.
function startProgram(tag, redirect = '') {
  const dir = join(scratch, tag);
  mkdirSync(dir, { recursive: true });
  const run = `sh -c 'echo $$ > ${dir}/pid; exec "$0" "$@" ${redirect}' ${[binary, ...connectArgs(DATABASE)].map(quote).join(' ')}`;
  const command = `stty -a > ${dir}/before; ${run}; echo "EXIT=$?"; stty -a > ${dir}/after; echo DONE; sleep 600`;
  const name = start(`s${++sessions}`, command, WIDTH, HEIGHT);
  return { name, dir };
}

const pidOf = (dir) => Number(readFileSync(join(dir, 'pid'), 'utf8'));
// The pane's terminal settings, read from outside.
const sttyOf = (name) => execFileSync('stty', ['-a', '-F', format(name, '#{pane_tty}')], { encoding: 'utf8' });
const stateOf = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '')[0];

async function until(what, check, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Every row of the frame begins and ends with the outer box.
function frameWhole(text) {
  const lines = text.split('\n');
  return /^ ╭─.* fernwhistle │ .*╮$/u.test(lines[1]) && /^ ╰─.*╯$/u.test(lines[HEIGHT - 2]) &&
    lines.slice(2, HEIGHT - 2).every((l) => /^ │.*│$/u.test(l));
}


// The frame is back, on the alternate screen with mouse capture, in raw mode, and keys
// are read: the next table, then back.
async function assertTakenAgain(name, what) {
  await waitFor(name, (text) => frameWhole(text) && text.includes(' alpha ── 1-3 of 3 rows · 1 cols '),
    `the whole frame back ${what}`);
  assert.equal(format(name, '#{alternate_on}'), '1', `the alternate screen again ${what}`);
  assert.equal(format(name, '#{mouse_any_flag}'), '1', `mouse capture again ${what}`);
  const stty = sttyOf(name);
  assert.match(stty, /\s-icanon\s/, `raw mode again ${what}`);
  assert.match(stty, /\s-echo\s/, `no echo again ${what}`);
  keys(name, 'Down');
  await waitFor(name, ' beta ── 1-1 of 1 rows · 2 cols ', `a key read ${what}`);
  keys(name, 'Up');
  await waitFor(name, ' alpha ── 1-3 of 3 rows · 1 cols ');
  // Pastes come bracketed again: the search line takes one up to its line break, where
  // typed keys would end the search at the Enter.
  keys(name, '/');
  await waitFor(name, '/ type to filter...', `the search line ${what}`);
  tmux('set-buffer', '-b', 'name', 'bet\na');
  tmux('paste-buffer', '-p', '-d', '-b', 'name', '-t', name);
  await waitFor(name, '/ bet█', `a paste taken as one ${what}`);
  keys(name, 'Escape');
  await waitFor(name, ' Search [/]');
}

// As a user does it: the program started from an interactive shell with job control,
// stopped with kill -TSTP from outside, continued with fg.
test('SIGTSTP gives the terminal back while stopped; fg takes it again and redraws it whole', { skip }, async () => {
  const dir = join(scratch, 'stop');
  mkdirSync(dir, { recursive: true });
  const name = start(`s${++sessions}`, "PS1='$ ' exec bash --norc --noprofile --noediting -i", WIDTH, HEIGHT);
  await waitFor(name, /^\$/m, 'the prompt');
  const run = `sh -c 'echo $$ > ${dir}/pid; exec "$0" "$@"' ${[binary, ...connectArgs(DATABASE)].map(quote).join(' ')}`;
  // One command a line: in a list, the shell would go on with the next once one stops.
  tmux('send-keys', '-t', name, '-l', `stty -a > ${dir}/before`);
  keys(name, 'Enter');
  tmux('send-keys', '-t', name, '-l', run);
  keys(name, 'Enter');
  await waitFor(name, '▸alpha  3');
  keys(name, 'Down', 'Up');
  await waitFor(name, ' alpha ── 1-3 of 3 rows · 1 cols ');
  const before = readFileSync(join(dir, 'before'), 'utf8');
  const pid = pidOf(dir);
  for (const round of [1, 2]) {
    const what = `(round ${round})`;
    process.kill(pid, 'SIGTSTP');
    await until(`stopped ${what}`, () => stateOf(pid) === 'T');
    const stopped = await waitFor(name, /Stopped[\s\S]*^\$$/m, `the shell's prompt ${what}`);
    assert.equal(format(name, '#{alternate_on}'), '0', `the normal screen while stopped ${what}`);
    assert.equal(format(name, '#{mouse_any_flag}'), '0', `no mouse reporting while stopped ${what}`);
    assert.equal(format(name, '#{cursor_flag}'), '1', `the cursor shows while stopped ${what}`);
    assert.doesNotMatch(stopped, / fernwhistle │ /, 'the frame is not on the normal screen');
    assert.equal(sttyOf(name), before, `stty -a while stopped ${what}`);
    assert.equal(await pastesBracketed(name), false, `bracketed paste off while stopped ${what}`);
    // The probe stands on the shell's line: take it off again.
    keys(name, 'C-u');
    tmux('send-keys', '-t', name, '-l', 'fg');
    keys(name, 'Enter');
    await assertTakenAgain(name, `after fg ${what}`);
  }
  // SIGSTOP cannot be caught: the shell takes the terminal back meanwhile, and the
  // continue that fg sends takes it again.
  process.kill(pid, 'SIGSTOP');
  await until('stopped by SIGSTOP', () => stateOf(pid) === 'T');
  await waitFor(name, /Stopped[\s\S]*^\$/m, "the shell's prompt after SIGSTOP");
  tmux('send-keys', '-t', name, '-l', 'fg');
  keys(name, 'Enter');
  await assertTakenAgain(name, 'after SIGSTOP and fg');
  keys(name, 'C-q');
  await until('the normal screen', () => format(name, '#{alternate_on}') === '0');
  tmux('send-keys', '-t', name, '-l', `echo "EXIT=$?"; stty -a > ${dir}/after; echo DONE`);
  keys(name, 'Enter');
  const text = await waitFor(name, /EXIT=\d+\nDONE/, 'the exit status');
  assert.match(text, /EXIT=0\b/);
  assert.equal(readFileSync(join(dir, 'after'), 'utf8'), before, 'stty -a after quitting');
  assert.equal(format(name, '#{alternate_on}'), '0');
});

// Without job control (an orphaned process group) the kernel discards a stop, as the
// default action would: the terminal is given back and taken again at once; so it is
// after SIGSTOP and SIGCONT.
test('SIGTSTP without job control, and SIGSTOP then SIGCONT: the terminal is held again', { skip }, async () => {
  const { name, dir } = startProgram('orphaned');
  await waitFor(name, '▸alpha  3');
  keys(name, 'Down', 'Up');
  await waitFor(name, ' alpha ── 1-3 of 3 rows · 1 cols ');
  const pid = pidOf(dir);
  process.kill(pid, 'SIGTSTP');
  await assertTakenAgain(name, 'after SIGTSTP without job control');
  process.kill(pid, 'SIGSTOP');
  await until('stopped', () => stateOf(pid) === 'T');
  process.kill(pid, 'SIGCONT');
  await assertTakenAgain(name, 'after SIGSTOP and SIGCONT');
  keys(name, 'C-q');
  const text = await waitFor(name, /EXIT=\d+\nDONE/, 'the exit status');
  assert.match(text, /EXIT=0\b/);
  assert.equal(readFileSync(join(dir, 'after'), 'utf8'), readFileSync(join(dir, 'before'), 'utf8'));
});

test('started with standard error closed: the terminal given back as it was', { skip }, async () => {
  const { name, dir } = startProgram('closed', '2>&-');
  await until('the pid', () => { try { return pidOf(dir) > 0; } catch { return false; } });
  const pid = pidOf(dir);
  const before = readFileSync(join(dir, 'before'), 'utf8');
  // Raw mode on: the catalog is loaded and the screen up (drawn on descriptor 2).
  await until('raw mode', () => /\s-icanon\s/.test(sttyOf(name)));
  assert.equal(readlinkSync(`/proc/${pid}/fd/2`), '/dev/null', 'descriptor 2 is /dev/null, not a connection');
  keys(name, 'Down');
  keys(name, 'C-q');
  const text = await waitFor(name, /EXIT=\d+\nDONE/, 'the exit status');
  assert.match(text, /EXIT=0\b/);
  assert.equal(readFileSync(join(dir, 'after'), 'utf8'), before, 'stty -a after quitting');
  assert.equal(format(name, '#{alternate_on}'), '0', 'the normal screen');
  assert.equal(format(name, '#{mouse_any_flag}'), '0', 'no mouse reporting');
});
