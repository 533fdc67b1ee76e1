#include "platform/term/control.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

namespace fw::term {

namespace {

std::mutex mode_mutex;
std::optional<termios> saved_termios;  // set while raw mode is on
int tty_fd = -1;

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what);
}

int open_input_locked() {
  if (tty_fd >= 0) return tty_fd;
  if (::isatty(STDIN_FILENO)) {
    tty_fd = STDIN_FILENO;
  } else {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail("open /dev/tty");
    tty_fd = fd;
  }
  return tty_fd;
}

}  // namespace

int input_fd() {
  std::lock_guard lock(mode_mutex);
  return open_input_locked();
}

void enable_raw_mode() {
  std::lock_guard lock(mode_mutex);
  if (saved_termios) return;
  const int fd = open_input_locked();
  termios original{};
  if (::tcgetattr(fd, &original) != 0) fail("tcgetattr");
  termios raw = original;
  // Input: no break signal, no CR/NL translation, no parity strip, no XON/XOFF.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  // Output: no post-processing (a line feed stays a line feed).
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo, no canonical lines, no signal keys, no Ctrl+V literal.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;  // a read returns as soon as one byte is there
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) fail("tcsetattr");
  saved_termios = original;
}

void disable_raw_mode() {
  std::lock_guard lock(mode_mutex);
  if (!saved_termios) return;
  if (::tcsetattr(tty_fd, TCSANOW, &*saved_termios) != 0) fail("tcsetattr");
  saved_termios.reset();
}

bool is_raw_mode_enabled() {
  std::lock_guard lock(mode_mutex);
  return saved_termios.has_value();
}

std::optional<SavedMode> saved_mode() {
  std::lock_guard lock(mode_mutex);
  if (!saved_termios) return std::nullopt;
  return SavedMode{tty_fd, *saved_termios};
}

Size size() {
  winsize ws{};
  for (int fd : {STDERR_FILENO, STDOUT_FILENO}) {
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return Size{ws.ws_col, ws.ws_row};
  }
  const int fd = input_fd();
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) fail("terminal size");
  return Size{ws.ws_col, ws.ws_row};
}

void write_sequence(std::FILE* out, std::string_view sequence) {
  errno = 0;
  if (std::fwrite(sequence.data(), 1, sequence.size(), out) != sequence.size())
    fail("write to terminal");
}

void flush(std::FILE* out) {
  errno = 0;
  if (std::fflush(out) != 0) fail("flush terminal output");
}

}  // namespace fw::term
