#pragma once

// One parsed HTTP request as a handler sees it.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::http {

class ClientWatch;
struct WatchedConnection;

// How much of the body the server read.
enum class BodyState {
  complete,   // `body` holds all of it
  too_large,  // longer than the server's body limit; not read
  failed,     // could not be read (bad chunked framing, ...); see `body_error`
};

struct Request {
  std::string method;  // as sent, e.g. "GET"
  std::string target;  // request target as sent, e.g. "/api/x?limit=5"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  BodyState body_state = BodyState::complete;
  std::string body_error;

  // Path parameters of the matched route, percent-decoded, in pattern order.
  std::vector<std::pair<std::string, std::string>> params;

  // A long handler stops early once the client has left (reset or fully closed the
  // connection; a client that only closed its sending side is still there). It calls
  // `watch_client` first, on its own coroutine before it hands the request to other
  // threads, and then asks `client_gone` now and then, from any thread, or gives a hook
  // to `on_client_gone` (which starts the watch too), which runs on the connection's
  // executor at every look once the client is gone, until the handler returns. Requests
  // that are answered at once never watch: the watch costs a timer while it runs.
  void watch_client() const;
  bool client_gone() const;
  void on_client_gone(std::function<void()> hook) const;
  // For waits that end when the client goes; never stopped for a request not watched.
  std::stop_token client_left() const;
  // Looks at once, on the handler's own coroutine, for work about to start; with `ask`,
  // a client that stopped sending is asked whether it is still there (HTTP/1.1 only).
  bool client_gone_now(bool ask) const;

  // Set by the server: the connection the request came on. Made by `watch_client`.
  const WatchedConnection* connection = nullptr;
  mutable std::shared_ptr<ClientWatch> watch;

  // The path of the target, still percent-encoded ("/" when empty).
  std::string_view path() const;
  // The raw query string after '?', empty when there is none.
  std::string_view query() const;
  // First value of a header, by case-insensitive name.
  std::optional<std::string_view> header(std::string_view name) const;
  // A path parameter of the matched route; throws std::out_of_range for a name the
  // route's pattern does not declare.
  const std::string& param(std::string_view name) const;
};

}  // namespace fw::http
