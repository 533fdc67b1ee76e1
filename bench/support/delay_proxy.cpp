/*
 * Forwards each accepted loopback connection to the upstream port through two pump calls, one per
 * direction, each holding every received chunk until half the round trip has passed. The
 * constructor binds a loopback port and starts the accept thread. Each connection gets a thread
 * that runs both pumps and closes both sockets once both have ended. The destructor sets the
 * shared stop flag, which the accept loop and the pumps check after each 200 ms poll, and then
 * joins all the threads.
 */
#include "delay_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// Reads from `from`, delivers to `to` once each chunk is due.
void pump(int from, int to, std::chrono::microseconds delay, const std::atomic<bool>& stop) {
  // The reader and the writer thread share this queue under `m`, and chunks leave in arrival
  // order, so the delay never reorders bytes.
  std::mutex m;
  std::condition_variable cv;
  std::deque<Chunk> queue;
  bool closed = false;
  std::thread writer([&] {
    std::unique_lock lock(m);
    for (;;) {
      cv.wait(lock, [&] { return closed || !queue.empty(); });
      // The queue is empty here only once `closed` is set, so the writer sends every queued chunk
      // before it stops.
      if (queue.empty()) break;
      Chunk c = std::move(queue.front());
      queue.pop_front();
      // The lock is dropped while sleeping and sending so the reader keeps queueing meanwhile;
      // each chunk waits until its own due time, not a delay after the previous chunk.
      lock.unlock();
      std::this_thread::sleep_until(c.due);
      std::size_t off = 0;
      while (off < c.bytes.size()) {
        const ssize_t n = ::send(to, c.bytes.data() + off, c.bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      lock.lock();
    }
    ::shutdown(to, SHUT_WR);
  });
  char buf[65536];
  while (!stop) {
    pollfd p{from, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = ::recv(from, buf, sizeof buf, 0);
    // End of stream or an error on the source ends the pump; the writer then shuts down the write
    // side of `to`, passing the end on.
    if (n <= 0) break;
    std::lock_guard lock(m);
    queue.push_back({Clock::now() + delay, std::string(buf, static_cast<std::size_t>(n))});
    cv.notify_one();
  }
  {
    std::lock_guard lock(m);
    closed = true;
  }
  cv.notify_one();
  writer.join();
}

}  // namespace

DelayProxy::DelayProxy(std::uint16_t upstream_port, std::chrono::microseconds round_trip)
    : upstream_(upstream_port), one_way_(round_trip / 2) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is left at zero, so the kernel picks a free port, which is read back below.
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    throw std::runtime_error("proxy: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

DelayProxy::~DelayProxy() {
  // Setting stop_ first makes the accept loop end within one poll interval, so no pump thread is
  // added while pumps_ is being joined.
  stop_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  acceptor_.join();
  for (auto& t : pumps_) t.join();
}

void DelayProxy::accept_loop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int client = ::accept(listen_fd_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(upstream_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(client);
      ::close(server);
      continue;
    }
    // Nagle's algorithm is turned off on both sockets so small protocol messages go out as soon as
    // they are sent, adding no delay of their own to the configured one.
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    pumps_.emplace_back([this, client, server] {
      // The reverse direction runs on its own thread and is joined before the sockets are closed,
      // so neither pump works on a closed descriptor.
      std::thread back([&] { pump(server, client, one_way_, stop_); });
      pump(client, server, one_way_, stop_);
      back.join();
      ::close(client);
      ::close(server);
    });
  }
}

}  // namespace bench
