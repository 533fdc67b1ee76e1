/*
 * Relays loopback TCP connections to an upstream port and cuts a connection when its client sends
 * the marker. The constructor binds a free port and starts an accept thread. For each accepted
 * client whose upstream connect succeeds, that thread starts a pump thread, added under the mutex.
 * Every loop polls with a 50 ms timeout and rechecks stop_, which is how the destructor ends them.
 */
#include "cut_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
}  // namespace

CutProxy::CutProxy(std::uint16_t upstream_port, std::string marker)
    : upstream_(upstream_port), marker_(std::move(marker)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel pick a free port; getsockname below reads the chosen one into port_.
  sockaddr_in addr = loopback(0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    throw std::runtime_error("cut proxy: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

CutProxy::~CutProxy() {
  // Set first so every poll loop exits within about 50 ms; the acceptor is joined before the mutex
  // is taken, so no pump is added while pumps are joined.
  stop_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  std::lock_guard lock(mutex_);
  for (auto& t : pumps_) t.join();
}

void CutProxy::accept_loop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // A timeout or poll error only loops back to recheck stop_.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(listen_fd_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(upstream_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(server);
      ::close(client);
      continue;
    }
    std::lock_guard lock(mutex_);
    pumps_.emplace_back([this, client, server] { pump(client, server); });
  }
}

void CutProxy::pump(int client, int server) {
  char buf[16384];
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(fds, 2, 50) <= 0) continue;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      // POLLHUP and POLLERR also lead to a read, which then returns 0 or less and ends this pump.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const int from = fds[i].fd, to = i == 0 ? server : client;
      const ssize_t n = ::read(from, buf, sizeof buf);
      if (n <= 0) {
        done = true;
        break;
      }
      // The marker's statement never reaches the server: the link just goes away.
      if (i == 0 && std::string_view(buf, static_cast<std::size_t>(n)).find(marker_) !=
                        std::string_view::npos) {
        done = true;
        break;
      }
      // send may take only part of the buffer, so it loops until all n bytes are written;
      // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
      for (ssize_t off = 0; off < n;) {
        const ssize_t w = ::send(to, buf + off, static_cast<std::size_t>(n - off), MSG_NOSIGNAL);
        if (w <= 0) {
          done = true;
          break;
        }
        off += w;
      }
    }
    if (done) break;
  }
  ::shutdown(client, SHUT_RDWR);
  ::shutdown(server, SHUT_RDWR);
  ::close(client);
  ::close(server);
}

}  // namespace fw::test
