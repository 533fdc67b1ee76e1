#include "platform/term/event_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/term/control.hpp"
#include "platform/term/signals.hpp"

namespace fw::term {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what);
}

}  // namespace

EventReader::EventReader(int fd) : fd_(fd) {}

bool EventReader::wait_readable(int timeout_ms, bool& tty_ready, bool& resized) {
  // A negative descriptor (no dispositions set, as in some tests) is left out by poll.
  pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  while (true) {
    const int r = ::poll(fds, 2, timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;  // a signal; a resize or continue left a wake behind
      fail("poll terminal");
    }
    tty_ready = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    resized = (fds[1].revents & POLLIN) != 0;
    return r > 0;
  }
}

void EventReader::read_tty() {
  char buf[1024];
  while (true) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
      return;
    }
    if (n == 0) {
      errno = EIO;
      fail("terminal input closed");
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return;
    fail("read terminal");
  }
}

void EventReader::take_resize() {
  wake_taken();
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
    queued_.push_back(ResizeEvent{ws.ws_col, ws.ws_row});
  } else {
    const Size s = size();
    queued_.push_back(ResizeEvent{s.columns, s.rows});
  }
}

Event EventReader::read() {
  while (true) {
    if (!queued_.empty()) {
      Event e = std::move(queued_.front());
      queued_.pop_front();
      return e;
    }
    if (auto e = decoder_.next(true)) return std::move(*e);

    bool tty_ready = false, resized = false;
    if (decoder_.has_pending()) {
      // The start of a sequence or a paste: give the rest a moment to arrive.
      // A resize settles a sequence at once but not a paste, whose rest is still coming.
      const bool paste = decoder_.in_paste();
      const bool ready = wait_readable(paste ? PASTE_WAIT_MS : ESC_WAIT_MS, tty_ready, resized);
      if (!ready || (!tty_ready && resized && !paste)) {
        if (auto e = decoder_.next(false)) queued_.push_back(std::move(*e));
        if (resized) take_resize();
        continue;
      }
    } else {
      wait_readable(-1, tty_ready, resized);
    }
    if (tty_ready) read_tty();
    if (resized) take_resize();
  }
}

bool EventReader::input_waiting() {
  if (!queued_.empty()) return true;
  if (auto e = decoder_.next(true)) {
    queued_.push_back(std::move(*e));
    return true;
  }
  if (decoder_.in_paste()) return true;
  bool tty_ready = false, resized = false;
  return wait_readable(0, tty_ready, resized);
}

namespace {

// One reader for the process, whatever asks: a static inside a template would be one per
// caller, and the reader that answers input_waiting() would never see the bytes that
// read() has taken in but not decoded yet.
std::mutex process_reader_mutex;
std::unique_ptr<EventReader> process_reader;

template <class F>
auto with_process_reader(F&& use) {
  std::lock_guard lock(process_reader_mutex);
  if (!process_reader) process_reader = std::make_unique<EventReader>(input_fd());
  return use(*process_reader);
}

}  // namespace

Event read_event() {
  return with_process_reader([](EventReader& r) { return r.read(); });
}

bool input_waiting() {
  return with_process_reader([](EventReader& r) { return r.input_waiting(); });
}

}  // namespace fw::term
