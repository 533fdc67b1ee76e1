/*
 * Runs the proxy with one acceptor thread and one worker thread per accepted connection. The
 * acceptor polls the listener every 50 ms so it sees the stop flag; each worker takes the mode and
 * marker at accept time, counts the accept, then closes, holds or forwards. The counter, marker,
 * worker list and log are guarded by mutex_, and changed_ wakes waiters on an accept, a mode
 * change or the stop. The destructor ends the acceptor before joining the workers, so the worker
 * list no longer grows while it is walked.
 */
#include "tcp_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace fw::test {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// Loops because send may take only part of the data; MSG_NOSIGNAL makes a closed peer give an
// error instead of SIGPIPE.
bool send_all(int fd, const char* data, ssize_t n) {
  for (ssize_t done = 0; done < n;) {
    const ssize_t w = ::send(fd, data + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

}  // namespace

TcpProxy::TcpProxy(std::uint16_t upstream_port, Mode mode) : upstream_(upstream_port), mode_(mode) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel pick a free port; getsockname below reads it back for port().
  sockaddr_in addr = loopback(0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 64) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("tcp proxy: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TcpProxy::~TcpProxy() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Held workers wake, see stopping_ and close their client, so the joins below can finish.
  changed_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  // No new workers once the acceptor has ended; join outside the lock the workers log under.
  for (auto& t : workers_) t.join();
}

void TcpProxy::cut_on(std::string marker) {
  std::lock_guard lock(mutex_);
  marker_ = std::move(marker);
}

void TcpProxy::set_mode(Mode mode) {
  {
    std::lock_guard lock(mutex_);
    mode_ = mode;
  }
  changed_.notify_all();
}

std::size_t TcpProxy::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

bool TcpProxy::wait_accepted(std::size_t n, int seconds) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return accepted_ >= n; });
}

std::vector<TcpProxy::Served> TcpProxy::served() const {
  std::lock_guard lock(mutex_);
  auto log = log_;
  // Workers finish in any order, so the copy is sorted by accept time.
  std::sort(log.begin(), log.end(),
            [](const Served& a, const Served& b) { return a.accepted < b.accepted; });
  return log;
}

void TcpProxy::accept_loop() {
  for (;;) {
    pollfd fd{listener_, POLLIN, 0};
    ::poll(&fd, 1, 50);
    if (stopping_) return;
    if (!(fd.revents & POLLIN)) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void TcpProxy::serve(int client) {
  // Read once: a connection held now is never forwarded, because after the mode changes this copy
  // still says hold and the worker only closes.
  const Mode mode = mode_;
  const auto accepted = std::chrono::steady_clock::now();
  std::string marker;
  {
    std::unique_lock lock(mutex_);
    marker = marker_;
    ++accepted_;
    // Counted and announced before a held worker blocks, so wait_accepted also sees held
    // connections.
    changed_.notify_all();
    if (mode == Mode::hold)
      changed_.wait(lock, [&] { return mode_ != Mode::hold || stopping_; });
  }
  if (mode == Mode::forward) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(upstream_);
    if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
      pump(client, server, marker);
    if (server >= 0) {
      ::shutdown(server, SHUT_RDWR);
      ::close(server);
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  std::lock_guard lock(mutex_);
  // The close time is taken after both sockets are shut.
  log_.push_back({accepted, std::chrono::steady_clock::now()});
}

// Copies both ways until either side closes, the marker passes or the proxy stops.
void TcpProxy::pump(int client, int server, const std::string& marker) {
  char buffer[65536];
  while (!stopping_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    const int ready = ::poll(fds, 2, 50);
    if (ready < 0) return;
    if (ready == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) return;
      // Returning before send_all means the chunk holding the marker never reaches the server, and
      // serve then shuts both sockets.
      if (i == 0 && !marker.empty() &&
          std::string_view(buffer, static_cast<std::size_t>(n)).find(marker) !=
              std::string_view::npos)
        return;
      if (!send_all(fds[1 - i].fd, buffer, n)) return;
    }
  }
}

}  // namespace fw::test
