#pragma once
// A TCP proxy on 127.0.0.1 in front of the test server that drops both sides of a
// connection, unannounced, as soon as the client sends bytes holding a marker text:
// a connection lost in the middle of a statement, without the server's farewell.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fw::test {

class CutProxy {
 public:
  CutProxy(std::uint16_t upstream_port, std::string marker);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  void accept_loop();
  void pump(int client, int server);

  std::uint16_t upstream_;
  std::string marker_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
};

}  // namespace fw::test
