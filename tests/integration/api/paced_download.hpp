#pragma once
// Clients of the real program for tests of many exports at once: a download read at a
// chosen pace on a thread of its own until it ends or its client leaves, and a request
// that gives up at a deadline, so that a test of "answered in time" fails in time.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace fw::test {

class PacedDownload {
 public:
  enum class Pace {
    fast,  // as fast as it comes, one file after another until it leaves
    slow,  // about 1 MB/s, as a download over a slow link
  };
  // Sends GET `target` at once.
  PacedDownload(std::uint16_t port, std::string target, Pace pace);
  // Leaves, if it has not yet.
  ~PacedDownload();
  PacedDownload(const PacedDownload&) = delete;
  PacedDownload& operator=(const PacedDownload&) = delete;

  // Whether bytes of the file have come (of the current one, for a fast download).
  bool has_body() const { return body_bytes_.load() > 0; }
  // Bytes of the current file's body so far (with their chunk framing).
  std::size_t body_bytes() const { return body_bytes_.load(); }
  // Files that came whole.
  std::size_t files() const { return files_.load(); }
  // Whether the server sent something else than "200 OK" or ended a file early.
  bool failed() const { return failed_.load(); }
  // Closes the connection with what is unread, as a browser cancelling the download;
  // returns once it is closed.
  void leave();

 private:
  void run(std::uint16_t port, const std::string& target, Pace pace);
  // One file; false when it ended because of leaving.
  bool read_one(std::uint16_t port, const std::string& target, Pace pace);

  std::atomic<bool> leaving_{false}, failed_{false};
  std::atomic<std::size_t> body_bytes_{0};
  std::atomic<std::size_t> files_{0};
  std::thread thread_;
};

// The status and body of GET `target`, or nothing when the whole reply did not come
// within `limit`.
struct TimedReply {
  unsigned status = 0;
  std::string body;
  std::chrono::steady_clock::duration took{};
};
std::optional<TimedReply> timed_request(std::uint16_t port, const std::string& method,
                                        const std::string& target, const std::string& json_body,
                                        std::chrono::milliseconds limit);

}  // namespace fw::test
