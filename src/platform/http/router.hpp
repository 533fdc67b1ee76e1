#pragma once

// Routes by method and path pattern. A pattern is a path whose segments are either
// literal or `:name`; a `:name` segment matches one non-empty segment, which the
// handler reads percent-decoded with `Request::param`. Literal segments are
// compared with the raw (still encoded) path, and a trailing slash is a segment of
// its own, so "/a/" does not match "/a".
//
// When a pattern matches the path but no route of that pattern serves the method,
// the reply is 405 with an `allow` header; HEAD is served by the GET route; a path
// no pattern matches goes to the fallback, whatever the method.

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::http {

// A handler is a coroutine; it may await anything (an async lock, work on another
// executor) before it answers. It can answer early by throwing a Rejection. The
// router keeps the callable alive for as long as it serves, so a capturing lambda
// is fine.
using Handler = std::function<boost::asio::awaitable<Response>(Request&)>;

class Router {
 public:
  Router& route(std::string method, std::string_view pattern, Handler handler);
  Router& get(std::string_view pattern, Handler handler) {
    return route("GET", pattern, std::move(handler));
  }
  Router& post(std::string_view pattern, Handler handler) {
    return route("POST", pattern, std::move(handler));
  }
  // Serves every path that no pattern matches, for every method.
  Router& fallback(Handler handler);

  // Routes one request and runs its handler; a Rejection becomes its reply.
  // Other exceptions propagate.
  boost::asio::awaitable<Response> handle(Request& request) const;

 private:
  struct Segment {
    std::string text;  // literal text, or the parameter's name
    bool param = false;
  };
  struct Route {
    std::string method;
    Handler handler;
  };
  struct Pattern {
    std::string text;
    std::vector<Segment> segments;
    std::vector<Route> routes;
  };

  const Pattern* match(const std::vector<std::string_view>& path) const;

  std::vector<Pattern> patterns_;
  Handler fallback_;
};

}  // namespace fw::http
