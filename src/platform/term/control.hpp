#pragma once
// Terminal modes: raw mode, alternate screen, mouse capture, bracketed paste, cursor, size.
// Sequences go to the stream the caller gives; nothing is flushed unless
// flush() is called. Failures throw std::system_error.

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace fw::term {

// Alternate screen buffer, with the normal screen saved and restored (xterm 1049).
inline constexpr std::string_view ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
inline constexpr std::string_view LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";
// Mouse reporting: 1000 presses, 1002 drags, 1003 every motion, 1015 urxvt
// coordinates, 1006 SGR coordinates (preferred where supported). While on,
// the terminal's own selection and wheel scrolling are off.
inline constexpr std::string_view ENABLE_MOUSE_CAPTURE =
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
// The same modes off, in reverse order.
inline constexpr std::string_view DISABLE_MOUSE_CAPTURE =
    "\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Bracketed paste (xterm 2004): while on, the terminal sends a paste between
// ESC [ 200 ~ and ESC [ 201 ~ instead of as typed keys.
inline constexpr std::string_view ENABLE_BRACKETED_PASTE = "\x1b[?2004h";
inline constexpr std::string_view DISABLE_BRACKETED_PASTE = "\x1b[?2004l";
// DECTCEM: text cursor visible / invisible.
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";

// The terminal that keys come from: standard input when it is a terminal,
// else the controlling terminal (/dev/tty, opened once and kept).
int input_fd();

// Raw mode on the input terminal: no line editing, no echo, no signals from
// keys (Ctrl+C, Ctrl+Z, Ctrl+\ arrive as keys), no flow control (Ctrl+S,
// Ctrl+Q arrive as keys), no output post-processing. The settings before are
// saved; disable_raw_mode() puts exactly those back. Enabling twice keeps the
// first saved copy. Safe to call from any thread.
void enable_raw_mode();
void disable_raw_mode();
bool is_raw_mode_enabled();

// While raw mode is on: the input terminal's file descriptor and the settings that
// disable_raw_mode() will put back.
struct SavedMode {
  int fd;
  termios settings;
};
std::optional<SavedMode> saved_mode();

struct Size {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  bool operator==(const Size&) const = default;
};

// The terminal's size in cells, asked of standard error, standard output and
// the input terminal in turn.
Size size();

// Writes the sequence to `out` (no flush).
void write_sequence(std::FILE* out, std::string_view sequence);
inline void enter_alternate_screen(std::FILE* out) { write_sequence(out, ENTER_ALTERNATE_SCREEN); }
inline void leave_alternate_screen(std::FILE* out) { write_sequence(out, LEAVE_ALTERNATE_SCREEN); }
inline void enable_mouse_capture(std::FILE* out) { write_sequence(out, ENABLE_MOUSE_CAPTURE); }
inline void disable_mouse_capture(std::FILE* out) { write_sequence(out, DISABLE_MOUSE_CAPTURE); }
inline void enable_bracketed_paste(std::FILE* out) { write_sequence(out, ENABLE_BRACKETED_PASTE); }
inline void disable_bracketed_paste(std::FILE* out) {
  write_sequence(out, DISABLE_BRACKETED_PASTE);
}
inline void show_cursor(std::FILE* out) { write_sequence(out, SHOW_CURSOR); }
inline void hide_cursor(std::FILE* out) { write_sequence(out, HIDE_CURSOR); }
void flush(std::FILE* out);

}  // namespace fw::term
