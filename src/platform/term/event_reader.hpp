#pragma once
// Blocking input: the next key, mouse report or resize, without a time-out.

#include <cstdint>
#include <deque>

#include "platform/term/key_decoder.hpp"
#include "platform/term/keys.hpp"

namespace fw::term {

// Reads events from a terminal descriptor. Resizes (SIGWINCH) and continues
// (SIGCONT) wake it through the signals' descriptor (signals.hpp), so one that arrives
// while the caller is busy waits for the next read instead of being lost; each comes
// out as a ResizeEvent with the terminal's size then. One reader per process.
class EventReader {
 public:
  explicit EventReader(int fd);
  ~EventReader() = default;
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // Blocks until an event is there. Throws std::system_error when the
  // terminal cannot be read or has closed.
  Event read();

  // True when read() has an event at hand, the terminal (or a resize) has input
  // waiting, or a bracketed paste has begun and its end is still to come, so that it
  // would not block for long; never blocks itself.
  bool input_waiting();

  // How long the terminal may pause inside one escape sequence before a
  // lone Esc is taken as the Esc key.
  static constexpr int ESC_WAIT_MS = 50;
  // How long it may pause inside a bracketed paste before the paste is taken as ended:
  // the way out of one whose end marker never comes. A terminal sends a paste at once.
  static constexpr int PASTE_WAIT_MS = 1000;

 private:
  bool wait_readable(int timeout_ms, bool& tty_ready, bool& resized);
  void read_tty();
  void take_resize();

  int fd_;
  KeyDecoder decoder_;
  std::deque<Event> queued_;
};

// read() on a process-wide reader over input_fd(), made on first use.
Event read_event();
// input_waiting() on that reader.
bool input_waiting();

}  // namespace fw::term
