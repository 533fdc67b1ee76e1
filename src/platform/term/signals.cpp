#include "platform/term/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/term/control.hpp"

namespace fw::term {

namespace {

constexpr int ENDING[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Filled while `holding` is false and only read by the handlers once it is true.
struct Held {
  termios cooked;  // the settings from before raw mode
  termios raw;
  int tty_fd = -1;
  int out_fd = -1;
  char leave[512];
  std::size_t leave_length = 0;
  char enter[512];
  std::size_t enter_length = 0;
};
Held held;
std::atomic<bool> holding{false};
std::atomic<bool> retaking{false};
std::atomic<bool> continued{false};
std::atomic<bool> stopping{false};  // on_stop runs: it takes the terminal again itself
int wake_pipe[2] = {-1, -1};

static_assert(std::atomic<bool>::is_always_lock_free, "read in signal handlers");

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what);
}

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more can be done from a handler
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void wake() {
  const char b = 'w';
  [[maybe_unused]] const auto n = ::write(wake_pipe[1], &b, 1);  // full: a wake is pending
}

// The same order as a normal quit: the terminal's settings, then the screen modes.
void give_back() {
  if (!holding.load()) return;
  ::tcsetattr(held.tty_fd, TCSANOW, &held.cooked);
  write_all(held.out_fd, held.leave, held.leave_length);
}

void take_again() {
  ::tcsetattr(held.tty_fd, TCSANOW, &held.raw);
  write_all(held.out_fd, held.enter, held.enter_length);
  continued.store(true);
  wake();
}

// What the default action of `signal_number` does, from its handler: the disposition
// back to the default, the signal raised again and let through.
void act_as_default(int signal_number) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal_number, &dfl, nullptr);
  ::raise(signal_number);  // pending: the handler blocks it
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);  // ends or stops the process here
}

extern "C" void on_ending(int signal_number) {
  if (!holding.load()) {
    act_as_default(signal_number);
    ::_exit(128 + signal_number);  // not reached
  }
  give_back();
  ::_exit(128 + signal_number);
}

bool set_handler(int signal_number, void (*handler)(int));

extern "C" void on_stop(int signal_number) {
  const int saved = errno;
  const bool held_here = retaking.load();
  stopping.store(true);
  if (held_here) give_back();
  // Stopped here until a SIGCONT; in an orphaned process group (no job control) the
  // kernel discards the stop, as it would by default, and the program goes on.
  act_as_default(signal_number);
  set_handler(signal_number, on_stop);
  if (held_here && retaking.load()) take_again();
  stopping.store(false);
  errno = saved;
}

// A continue after a stop that on_stop did not make (SIGSTOP from outside, say).
extern "C" void on_continue(int) {
  const int saved = errno;
  if (retaking.load() && !stopping.load()) take_again();
  errno = saved;
}

extern "C" void on_resize(int) {
  const int saved = errno;
  wake();
  errno = saved;
}

// Async-signal-safe: on_stop puts itself back with it.
bool set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (handler == on_ending) {
    // One ending at a time: the others wait while a handler restores.
    for (int s : ENDING) sigaddset(&action.sa_mask, s);
  }
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

void install(int signal_number, void (*handler)(int), bool keep_ignored) {
  if (keep_ignored) {
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) != 0) fail("sigaction");
    if (before.sa_handler == SIG_IGN) return;
  }
  if (!set_handler(signal_number, handler)) fail("sigaction");
}

void copy_sequence(std::string_view sequence, char* to, std::size_t capacity, std::size_t& length) {
  if (sequence.size() > capacity)
    throw std::system_error(E2BIG, std::generic_category(), "terminal sequence for signals");
  std::memcpy(to, sequence.data(), sequence.size());
  length = sequence.size();
}

}  // namespace

void set_signal_dispositions() {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, nullptr) != 0) fail("sigaction");
  for (int s : ENDING) install(s, on_ending, true);
  install(SIGTSTP, on_stop, true);
  install(SIGCONT, on_continue, false);
  install(SIGWINCH, on_resize, false);
  // Nothing blocked on this thread, so on none that it starts.
  sigset_t none;
  sigemptyset(&none);
  for (int s : ENDING) sigaddset(&none, s);
  for (int s : {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE}) sigaddset(&none, s);
  if (::pthread_sigmask(SIG_UNBLOCK, &none, nullptr) != 0) fail("pthread_sigmask");
}

void hold_terminal_for_signals(int out_fd, std::string_view leave, std::string_view enter) {
  const auto mode = saved_mode();
  if (!mode)
    throw std::system_error(EINVAL, std::generic_category(),
                            "holding the terminal without raw mode");
  release_terminal_for_signals();
  termios raw{};
  if (::tcgetattr(mode->fd, &raw) != 0) fail("tcgetattr");
  held.cooked = mode->settings;
  held.raw = raw;
  held.tty_fd = mode->fd;
  held.out_fd = out_fd;
  copy_sequence(leave, held.leave, sizeof held.leave, held.leave_length);
  copy_sequence(enter, held.enter, sizeof held.enter, held.enter_length);
  holding.store(true);
  retaking.store(true);
}

void stop_taking_terminal_on_continue() { retaking.store(false); }

void release_terminal_for_signals() {
  retaking.store(false);
  holding.store(false);
}

int signal_wake_fd() { return wake_pipe[0]; }

void wake_taken() {
  char drain[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool take_continued() { return continued.exchange(false); }

}  // namespace fw::term
