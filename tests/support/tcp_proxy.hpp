#pragma once
// A TCP listener on 127.0.0.1 standing in for a database that is down, hanging, up, or
// that loses the link mid-statement: it closes each connection at once, holds it
// unanswered until the mode changes and then closes it, or forwards it to the real server. The mode can change
// while it runs. When forwarding, a marker text sent by the client drops both sides
// at once, unannounced, so that statement never reaches the server.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fw::test {

class TcpProxy {
 public:
  enum class Mode { close, hold, forward };

  explicit TcpProxy(std::uint16_t upstream_port, Mode mode = Mode::forward);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  std::uint16_t port() const { return port_; }
  void set_mode(Mode mode);
  // Applies to connections accepted from now on; empty cuts nothing.
  void cut_on(std::string marker);

  // Each connection's accept and close times, in the order of acceptance.
  struct Served {
    std::chrono::steady_clock::time_point accepted, closed;
  };
  std::vector<Served> served() const;
  // Connections accepted so far (held ones included).
  std::size_t accepted() const;
  // Waits until `n` connections were accepted; false after `seconds`.
  bool wait_accepted(std::size_t n, int seconds = 20) const;

 private:
  void accept_loop();
  void serve(int client);
  void pump(int client, int server, const std::string& marker);

  std::uint16_t upstream_;
  std::atomic<Mode> mode_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // a new mode, an accept, or the stop
  std::size_t accepted_ = 0;
  std::string marker_;
  std::vector<std::thread> workers_;
  std::vector<Served> log_;
};

}  // namespace fw::test
