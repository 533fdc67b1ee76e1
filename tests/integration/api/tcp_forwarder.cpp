/*
 * Runs a loopback TCP listener on a port the kernel picks, and its accept thread starts one worker
 * thread per accepted connection. Each worker reads the current mode once. In close mode it drops
 * the client at once. In stall mode it sleeps stall_ms and then closes. In forward mode it
 * connects to target_port on loopback and copies bytes both ways through pump. Every worker
 * appends its accept and close times under the mutex, and served() returns them sorted by accept
 * time.
 */
#include "tcp_forwarder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace fw::test {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// Copies both ways until either side closes.
void pump(int a, int b) {
  char buffer[65536];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    // The 200 ms timeout only wakes the loop with no events set; a poll error ends the pump.
    if (::poll(fds, 2, 200) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // A read of 0 (the peer closed) or an error ends the whole pump, so one side closing ends
      // both directions.
      if (n <= 0) return;
      for (ssize_t done = 0; done < n;) {
        // Loops until all n bytes are sent, because send may take fewer; MSG_NOSIGNAL makes a send
        // to a closed peer fail instead of raising SIGPIPE.
        const ssize_t w = ::send(fds[1 - i].fd, buffer + done, n - done, MSG_NOSIGNAL);
        if (w <= 0) return;
        done += w;
      }
    }
  }
}

}  // namespace

TcpForwarder::TcpForwarder(std::uint16_t target_port, Mode mode, int stall_ms)
    : target_port_(target_port), mode_(mode), stall_ms_(stall_ms) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Binding port 0 lets the kernel choose; getsockname below reads back the port it got.
  sockaddr_in addr = loopback(0);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 64) != 0)
    throw std::runtime_error("forwarder: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TcpForwarder::~TcpForwarder() {
  // Set before the shutdown so the accept loop returns once its poll wakes, within about 100 ms.
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  std::lock_guard lock(mutex_);
  for (auto& t : workers_) t.join();
}

std::vector<TcpForwarder::Served> TcpForwarder::served() const {
  std::lock_guard lock(mutex_);
  auto log = log_;
  std::sort(log.begin(), log.end(), [](const Served& a, const Served& b) { return a.accepted < b.accepted; });
  return log;
}

void TcpForwarder::accept_loop() {
  for (;;) {
    pollfd fd{listener_, POLLIN, 0};
    ::poll(&fd, 1, 100);
    if (stopping_) return;
    if (!(fd.revents & POLLIN)) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void TcpForwarder::serve(int client) {
  // Read once, so a set_mode during this connection does not change how it is handled.
  const Mode mode = mode_;
  const auto accepted = std::chrono::steady_clock::now();
  if (mode == Mode::stall) std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms_));
  if (mode == Mode::forward) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(target_port_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) pump(client, server);
    ::close(server);
  }
  ::close(client);
  std::lock_guard lock(mutex_);
  log_.push_back({accepted, std::chrono::steady_clock::now()});
}

}  // namespace fw::test
