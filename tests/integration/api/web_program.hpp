#pragma once
// The fernwhistle binary itself serving its web UI on a free loopback port, connected to
// the test server, for tests that need the whole process (its start-up settings, its
// descriptor limit, its resident size).
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace fw::test {

struct WebProgramOptions {
  std::string database;         // empty: the main test database
  rlim_t descriptor_limit = 0;  // 0: inherited
  // Started with --listen 0: the port is the one its listening line names.
  bool any_port = false;
};

class WebProgram {
 public:
  // Starts the program and waits until it accepts connections.
  explicit WebProgram(const WebProgramOptions& options = {});
  ~WebProgram();
  WebProgram(const WebProgram&) = delete;
  WebProgram& operator=(const WebProgram&) = delete;

  std::uint16_t port() const { return port_; }
  // Ends it now (its clients see their connections fail).
  void stop();
  pid_t pid() const { return pid_; }
  bool running() const;
  // What it wrote to standard output and standard error so far.
  std::string out() const;
  std::string err() const;
  // Its open descriptors and resident size, from /proc.
  int open_descriptors() const;
  std::size_t resident_bytes() const;

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string out_path_;
  std::string err_path_;
};

// Polls `condition` until it holds; false when `limit` passed first.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct timespec pause {
      0, 20'000'000
    };
    nanosleep(&pause, nullptr);
  }
}

}  // namespace fw::test
