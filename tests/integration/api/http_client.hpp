#pragma once
// A small blocking HTTP/1.1 client for the tests: one connection per request.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw::test {

struct HttpReply {
  unsigned status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& lower_name) const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/";
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

// Sends a Host of 127.0.0.1 unless `request` names its own.
HttpReply http_request(std::uint16_t port, const HttpRequest& request);
// Writes `bytes` as they are and reads one reply.
HttpReply http_raw(std::uint16_t port, const std::string& bytes);
HttpReply http_get(std::uint16_t port, const std::string& target);
// POST with Content-Type application/json.
HttpReply http_post_json(std::uint16_t port, const std::string& target, const std::string& body);

// A port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();
// Waits until something accepts connections on 127.0.0.1:port; false after `seconds`.
bool wait_for_port(std::uint16_t port, int seconds = 20);

}  // namespace fw::test
