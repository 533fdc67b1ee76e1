/*
 * Clients on raw POSIX sockets for tests of many exports at once. PacedDownload's constructor
 * starts a worker thread that repeatedly calls read_one. read_one connects, sends a GET with a
 * loopback Host, splits the reply's head from its body, counts body bytes, and keeps the last 16
 * body bytes to spot the closing chunk. The test thread reads the atomic counters while the worker
 * writes them. leave sets leaving_ and joins, so the worker looks at leaving_ after every wait of
 * at most 20 ms. timed_request sends one request and reads until the server closes or its deadline
 * passes.
 */
#include "paced_download.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fw::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Connects to the IPv4 loopback. It throws runtime_error if socket or connect fails, closing the
// descriptor when one was opened.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot connect to the program");
  }
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send may write only part of the buffer, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error return instead of SIGPIPE, which would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits until `fd` has bytes (or its end) for at most `limit`.
bool readable(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  // True only when poll reports an event; a timeout (0) and an error (-1) both give false.
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace

// thread_ is the last member, so every atomic is initialized before the thread starts using
// `this`.
PacedDownload::PacedDownload(std::uint16_t port, std::string target, Pace pace)
    : thread_([this, port, target = std::move(target), pace] { run(port, target, pace); }) {}

PacedDownload::~PacedDownload() { leave(); }

void PacedDownload::leave() {
  leaving_ = true;
  if (thread_.joinable()) thread_.join();
}

void PacedDownload::run(std::uint16_t port, const std::string& target, Pace pace) {
  // A slow download reads one file. A fast one reconnects after each file until read_one returns
  // false, either on leaving or when the request could not be sent.
  while (read_one(port, target, pace) && pace == Pace::fast) {
  }
}

bool PacedDownload::read_one(std::uint16_t port, const std::string& target, Pace pace) {
  const int fd = connect_to(port);
  // Reset for each file, so body_bytes and has_body describe only the current file.
  body_bytes_ = 0;
  if (!send_all(fd,
                "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
    failed_ = true;
    ::close(fd);
    return false;
  }
  // Slow: a small read every 16 ms.
  constexpr std::size_t SLOW_READ = 16 * 1024;
  std::string head, tail;  // the reply's head; the last bytes of its body
  bool in_body = false;
  char buffer[256 * 1024];
  bool complete = false;
  auto next_read = Clock::now();
  while (!leaving_) {
    if (pace == Pace::slow) {
      if (Clock::now() < next_read) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      // next_read moves by a fixed 16 ms even when a read is late, so the pace holds on average.
      // 16384 bytes per 16 ms is about 1 MB/s.
      next_read += 16ms;
    }
    // Waits at most 20 ms, so leaving_ is checked again soon even when no data comes.
    if (!readable(fd, 20ms)) continue;
    const std::size_t want = pace == Pace::slow ? SLOW_READ : sizeof buffer;
    const ssize_t n = ::recv(fd, buffer, want, 0);
    if (n <= 0) {
      // A whole chunked file ends with its last chunk.
      complete = n == 0 && tail.ends_with("\r\n0\r\n\r\n");
      break;
    }
    if (in_body) {
      tail.append(buffer, static_cast<std::size_t>(n));
      body_bytes_ += static_cast<std::size_t>(n);
    } else {
      head.append(buffer, static_cast<std::size_t>(n));
      const auto end = head.find("\r\n\r\n");
      // The head collects bytes until the blank line. Whatever follows it in the same read is
      // already body.
      if (end == std::string::npos) continue;
      in_body = true;
      if (!head.starts_with("HTTP/1.1 200 ")) failed_ = true;
      tail = head.substr(end + 4);
      body_bytes_ += tail.size();
    }
    // Sixteen bytes is more than enough for the 7-byte terminator, even when it arrives split
    // across reads.
    if (tail.size() > 16) tail.erase(0, tail.size() - 16);
  }
  ::close(fd);
  // A file cut off by leaving is neither counted nor marked failed.
  if (leaving_) return false;
  if (complete) {
    ++files_;
  } else {
    failed_ = true;
  }
  return true;
}

std::optional<TimedReply> timed_request(std::uint16_t port, const std::string& method,
                                        const std::string& target, const std::string& json_body,
                                        std::chrono::milliseconds limit) {
  // The clock starts before connecting, so `limit` covers connecting, sending and reading.
  const auto start = Clock::now();
  const int fd = connect_to(port);
  std::string request =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  // Content headers are sent only with a body; an empty json_body sends neither.
  if (!json_body.empty())
    request +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(json_body.size()) +
        "\r\n";
  request += "\r\n" + json_body;
  std::string reply;
  bool ended = false;
  if (send_all(fd, request)) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now());
      if (left <= 0ms || !readable(fd, left)) break;
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ended = n == 0;
        break;
      }
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  const auto end = reply.find("\r\n\r\n");
  // Needs a clean close, a complete head, and at least the 12 bytes of "HTTP/1.1 NNN". The status
  // is the three characters at offset 9: "HTTP/1.1 403 Forbidden" gives "403".
  if (!ended || end == std::string::npos || reply.size() < 12) return std::nullopt;
  return TimedReply{static_cast<unsigned>(std::stoul(reply.substr(9, 3))), reply.substr(end + 4),
                    Clock::now() - start};
}

}  // namespace fw::test
