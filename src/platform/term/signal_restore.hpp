#pragma once
// Ending the process on SIGTERM, SIGHUP and SIGINT with the terminal given back. The
// handler cannot wait for the program's loop (a statement may run for minutes), so it
// does the restore itself with async-signal-safe calls only: tcsetattr with the saved
// settings, write(2) of a prepared sequence, then _exit(128 + signal).

#include <string_view>

namespace term {

// Installs the handlers. Call with raw mode on: the handler puts back the settings that
// raw mode saved, then writes `sequence` to `out_fd`. Throws std::system_error when raw
// mode is off or the sequence is too long for the handler's fixed buffer.
void restore_terminal_on_signals(int out_fd, std::string_view sequence);

// Puts the signal dispositions from before restore_terminal_on_signals back.
void stop_restoring_on_signals();

}  // namespace term
