#pragma once
// A TCP listener on 127.0.0.1 standing in for a database that is down, slow or up:
// it closes each connection at once, holds it a while and then closes it, or forwards
// it to the real server. The mode can change while it runs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::test {

class TcpForwarder {
 public:
  enum class Mode { close, stall, forward };

  TcpForwarder(std::uint16_t target_port, Mode mode, int stall_ms = 300);
  ~TcpForwarder();
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;

  std::uint16_t port() const { return port_; }
  void set_mode(Mode mode) { mode_ = mode; }

  // Each connection's accept and close times, in the order of acceptance.
  struct Served {
    std::chrono::steady_clock::time_point accepted, closed;
  };
  std::vector<Served> served() const;

 private:
  void accept_loop();
  void serve(int client);

  std::uint16_t target_port_;
  std::atomic<Mode> mode_;
  int stall_ms_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<Served> log_;
};

}  // namespace fw::test
