#include "platform/term/signal_restore.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/term/control.hpp"

namespace term {

namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// Filled before the handlers go in and only read by them afterwards.
struct Restore {
  termios settings;
  int tty_fd = -1;
  int out_fd = -1;
  char sequence[512];
  std::size_t length = 0;
};
Restore restore;
struct sigaction previous[std::size(SIGNALS)];
bool installed = false;

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more can be done from here
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

extern "C" void on_signal(int signal_number) {
  // The same order as a normal quit: the terminal's settings, then the screen modes.
  ::tcsetattr(restore.tty_fd, TCSANOW, &restore.settings);
  write_all(restore.out_fd, restore.sequence, restore.length);
  ::_exit(128 + signal_number);
}

}  // namespace

void restore_terminal_on_signals(int out_fd, std::string_view sequence) {
  const auto mode = saved_mode();
  if (!mode)
    throw std::system_error(EINVAL, std::generic_category(), "restore on signals without raw mode");
  if (sequence.size() > sizeof restore.sequence)
    throw std::system_error(E2BIG, std::generic_category(), "restore sequence");
  stop_restoring_on_signals();
  restore.settings = mode->settings;
  restore.tty_fd = mode->fd;
  restore.out_fd = out_fd;
  std::memcpy(restore.sequence, sequence.data(), sequence.size());
  restore.length = sequence.size();

  struct sigaction action {};
  action.sa_handler = on_signal;
  // One restore at a time: the other two wait while the handler runs.
  sigemptyset(&action.sa_mask);
  for (int s : SIGNALS) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
    if (::sigaction(SIGNALS[i], &action, &previous[i]) != 0)
      throw std::system_error(errno, std::generic_category(), "sigaction");
  }
  installed = true;
}

void stop_restoring_on_signals() {
  if (!installed) return;
  for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
    ::sigaction(SIGNALS[i], &previous[i], nullptr);
  installed = false;
}

}  // namespace term
