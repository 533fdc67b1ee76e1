/*
 * Opens a pseudo-terminal pair, hands out the slave side for writes, and keeps a thread reading
 * and dropping the master side so writers do not stall on a full buffer. Failing to get either
 * side prints the error and exits the process.
 */
#include "pty_sink.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

PtySink::PtySink() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    std::perror("posix_openpt");
    std::exit(1);
  }
  slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    std::perror("open pty");
    std::exit(1);
  }
  // Raw output, as the terminal UI has it: no newline translation.
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  drain_ = std::thread([this] {
    char buf[1 << 16];
    pollfd p{master_, POLLIN, 0};
    while (!stop_.load()) {
      // The 50 ms timeout bounds how long the destructor waits after setting stop_; a read of zero
      // bytes or an error ends the thread early.
      if (::poll(&p, 1, 50) > 0 && ::read(master_, buf, sizeof buf) <= 0) break;
    }
  });
}

PtySink::~PtySink() {
  stop_ = true;
  drain_.join();
  ::close(slave_);
  ::close(master_);
}

}  // namespace bench
