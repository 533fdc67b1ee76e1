#pragma once
// The process's signal dispositions, all of them, set once at start before any thread
// exists (process_setup.cpp). Threads started later inherit them, and no thread blocks
// these signals: every handler is async-signal-safe and does the same on whichever
// thread it runs, so it does not matter which one the kernel picks.
//
// - SIGPIPE is ignored: a write to a closed pipe or socket fails with EPIPE.
// - SIGTERM, SIGHUP, SIGINT and SIGQUIT end the process with status 128 + the signal's
//   number; while the terminal is held (below) the handler first gives it back. The
//   handler cannot wait for the program's loop (a statement may run for minutes), so it
//   restores with tcsetattr and write(2) of a prepared sequence, then calls _exit.
//   While the terminal is not held they end the process as by default.
// - SIGTSTP gives the held terminal back, then stops the process as by default, and
//   once continued takes it again (raw mode, and the prepared entering sequence) and
//   wakes the event reader, which then tells that the screen must be drawn whole. (In an
//   orphaned process group the kernel discards the stop, and the terminal is taken
//   again at once.) SIGCONT after any other stop (SIGSTOP) takes the terminal again too.
// - SIGWINCH wakes the event reader, which reads the new size.
// A signal that was ignored when the process started (nohup, a shell's background job)
// stays ignored.

#include <string_view>

namespace fw::term {

// Installs the dispositions above. Call once, before any thread starts. Throws
// std::system_error when a handler cannot be installed.
void set_signal_dispositions();

// From here on the handlers give the terminal back and take it again: with raw mode on
// (its saved settings are what they put back), `leave` is what they write to `out_fd` to
// leave the screen as a normal quit does, `enter` what they write after a continue to
// take it again. Throws std::system_error when raw mode is off or a sequence is too long.
void hold_terminal_for_signals(int out_fd, std::string_view leave, std::string_view enter);

// The handlers no longer touch the terminal. Stopping and continuing end first, so a
// continue while the front end gives the terminal back cannot take it again.
void stop_taking_terminal_on_continue();
void release_terminal_for_signals();

// A descriptor that becomes readable after a resize or a continue; wake_taken() drains it.
int signal_wake_fd();
void wake_taken();

// True once after each continue that took the held terminal again: the screen was someone
// else's meanwhile and must be drawn whole.
bool take_continued();

}  // namespace fw::term
