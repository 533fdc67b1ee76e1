#pragma once

// What a handler gives back, and the reply helpers shared by handlers and the
// framework's own rejections.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::http {

inline constexpr std::string_view TEXT_PLAIN = "text/plain; charset=utf-8";
inline constexpr std::string_view APPLICATION_JSON = "application/json";

// The rest of a body that is sent as it is made (chunked transfer coding), so that a
// large one is never held whole and its first bytes go out at once.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // The next piece; empty once the body is complete. Throwing a std::exception means the
  // body cannot be completed: the connection is then closed without the last chunk, so
  // that no client can take the part it has for the whole.
  virtual boost::asio::awaitable<std::string> next() = 0;
};

struct Response {
  unsigned status = 200;
  // Names in lower case; sent in this order. Content-Length is added by the server,
  // unless the body is streamed.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, `body` is only the first piece and the stream gives the rest. Dropped
  // unread for a HEAD request.
  std::shared_ptr<BodyStream> stream;

  // First value of a header, by case-insensitive name.
  std::optional<std::string_view> header(std::string_view name) const;
  Response& set_header(std::string name, std::string value);
};

// A plain-text reply, "text/plain; charset=utf-8".
Response text(std::string body, unsigned status = 200);
// A compact JSON reply, "application/json". Invalid UTF-8 in strings is replaced
// rather than failing.
Response json(const nlohmann::json& value, unsigned status = 200);
// A reply with the given media type.
Response bytes(std::string body, std::string content_type, unsigned status = 200);
// A reply with no body and no headers.
Response empty(unsigned status);

// A Content-Disposition value offering the body as a download under `filename`:
// always a valid header value, with a `filename*` form when the name is not ASCII.
std::string attachment(std::string_view filename);

// Thrown by extractors (or a handler) to answer at once with `response`; the router
// catches it and sends the reply, so a rejected request never reaches the rest of
// the handler.
class Rejection : public std::exception {
 public:
  explicit Rejection(Response response) : response_(std::move(response)) {}
  const Response& response() const noexcept { return response_; }
  const char* what() const noexcept override { return response_.body.c_str(); }

 private:
  Response response_;
};

}  // namespace fw::http
