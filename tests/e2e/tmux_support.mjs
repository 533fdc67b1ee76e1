// The terminal UI under tmux, for the end-to-end tests: a private tmux server, sessions
// that run a shell command, the screen as tmux holds it, keys, and waiting for a screen;
// and the test server of scripts/test (FW_TEST_PG*) that the program connects to.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { skipUnless } from './ci_skip.mjs';

const env = process.env;

// The program under test, and the `skip` option of a test that needs it and the server.
export const binary = env.FW_BINARY;
export const skip = skipUnless(binary && env.FW_TEST_PGHOST && env.FW_TEST_PGPORT,
  'needs FW_BINARY and the test server (run scripts/test)');

// Runs `sql` with psql on the test server, in `database`.
export function psql(sql, database = env.FW_TEST_PGDATABASE || 'postgres') {
  execFileSync('psql', ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', env.FW_TEST_PGHOST, '-p', env.FW_TEST_PGPORT,
    '-U', env.FW_TEST_PGUSER, '-d', database, '-c', sql],
  { env: { ...env, PGPASSWORD: env.FW_TEST_PGPASSWORD }, stdio: ['ignore', 'ignore', 'inherit'] });
}

// The program's options that connect it to `database` on the test server.
export const connectArgs = (database, port = env.FW_TEST_PGPORT) => ['-s', env.FW_TEST_PGHOST,
  '-p', String(port), '-u', env.FW_TEST_PGUSER, '-P', env.FW_TEST_PGPASSWORD, '-d', database];

// A shell word of any text.
export const quote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;

// Blocks for `ms` milliseconds (tmux commands are synchronous too).
export const pause = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

// One private tmux server (`tmux -L socket`) and what the tests do with it.
export function tmuxServer(socket) {
  const tmux = (...args) => execFileSync('tmux', ['-L', socket, ...args], { encoding: 'utf8' });

  // A new detached session of width x height running `command` under sh.
  const start = (name, command, width, height) => {
    tmux('new-session', '-d', '-s', name, '-x', String(width), '-y', String(height), 'sh', '-c', command);
    return name;
  };

  const screen = (name) => tmux('capture-pane', '-p', '-t', name);

  // Waits up to `timeout` ms for the screen to hold `check` (a text, a pattern or a
  // predicate of the screen's text) and returns that screen.
  async function waitFor(name, check, what, timeout = 15000) {
    const deadline = Date.now() + timeout;
    let text = '';
    while (Date.now() < deadline) {
      text = screen(name);
      const ok = typeof check === 'string' ? text.includes(check)
        : typeof check === 'function' ? check(text) : check.test(text);
      if (ok) return text;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.fail(`timed out waiting for ${what || check}; the screen:\n${text}`);
  }

  // Key names as tmux knows them (Down, Escape, C-q); ";" goes as a byte, since tmux
  // takes a trailing one as a command separator. After Esc the next key waits, or the
  // two would arrive as one Alt+key.
  function keys(name, ...list) {
    for (const k of list) {
      if (k === ';') tmux('send-keys', '-t', name, '-H', '3b');
      else tmux('send-keys', '-t', name, k);
      if (k === 'Escape') pause(200);
    }
  }

  // Text typed as it is.
  function type(name, text) {
    text.split(/(;)/).filter(Boolean).forEach((part) =>
      part === ';' ? keys(name, ';') : tmux('send-keys', '-t', name, '-l', part));
  }

  // A tmux format of the session's pane, such as '#{alternate_on}'.
  const format = (name, what) => tmux('display-message', '-p', '-t', name, what).trim();

  // Whether the pane's program has bracketed paste mode on: only then does tmux wrap a
  // paste of `paste-buffer -p` in the markers. For a pane whose terminal is in its normal
  // mode with echo (a shell, or a command such as sleep, after the program): the terminal
  // echoes the probe, and the markers' Esc as ^[.
  let probes = 0;
  async function pastesBracketed(name) {
    const probe = `probe${++probes}x`;
    tmux('set-buffer', '-b', 'probe', probe);
    tmux('paste-buffer', '-p', '-d', '-b', 'probe', '-t', name);
    const text = await waitFor(name, probe, 'the pasted probe');
    return text.includes(`^[[200~${probe}`);
  }

  const kill = () => {
    try { tmux('kill-server'); } catch { /* no server left */ }
  };

  return { tmux, start, screen, waitFor, keys, type, format, pastesBracketed, kill };
}
