#pragma once
// A TCP proxy on 127.0.0.1 that holds every chunk for half the round trip in each
// direction, to measure how a protocol behaves at a network distance.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {

class DelayProxy {
 public:
  DelayProxy(std::uint16_t upstream_port, std::chrono::microseconds round_trip);
  ~DelayProxy();
  std::uint16_t port() const { return port_; }

 private:
  void accept_loop();
  std::uint16_t upstream_;
  std::chrono::microseconds one_way_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

}  // namespace bench
