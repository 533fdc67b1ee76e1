#pragma once
// The floor for the web server's small replies: a minimal HTTP/1.1 keep-alive loop on
// the same libraries and the same number of threads, answering every request with the
// same stored bytes, never copied. Whatever the real server does beyond this is its cost.
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

class FloorServer {
 public:
  FloorServer(std::string body, std::string content_type);
  ~FloorServer();
  FloorServer(const FloorServer&) = delete;
  FloorServer& operator=(const FloorServer&) = delete;

  std::uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench
