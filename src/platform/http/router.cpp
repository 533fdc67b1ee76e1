/*
 * Matches request paths to registered patterns and runs the chosen handler. route() stores each
 * distinct pattern text once, as parsed segments, with a list of method routes under it. handle()
 * splits the path, asks match() for the most specific pattern and picks the route for the method,
 * or answers 404, 405 or through the fallback. It then percent-decodes the parameter segments into
 * request.params before awaiting the handler.
 */
#include "platform/http/router.hpp"

#include "platform/http/text.hpp"
#include "platform/utf8/utf8.hpp"

#include <stdexcept>

namespace fw::http {

namespace asio = boost::asio;

namespace {

// "/a/b/" -> {"a", "b", ""}; "/" -> {""}.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  // Only one leading slash is dropped, so "//a" gives {"", "a"}, and "" gives {""}.
  if (path.starts_with('/')) path.remove_prefix(1);
  for (;;) {
    auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

Router& Router::route(std::string method, std::string_view pattern, Handler handler) {
  if (!pattern.starts_with('/')) throw std::invalid_argument("route pattern must start with '/'");
  Pattern* slot = nullptr;
  for (auto& p : patterns_)
    if (p.text == pattern) slot = &p;
  if (!slot) {
    Pattern p;
    p.text = std::string(pattern);
    for (auto part : split_path(pattern)) {
      bool param = part.starts_with(':');
      if (param) part.remove_prefix(1);
      if (param && part.empty()) throw std::invalid_argument("unnamed parameter in route pattern");
      p.segments.push_back({std::string(part), param});
    }
    patterns_.push_back(std::move(p));
    slot = &patterns_.back();
  }
  // Methods are compared exactly, so "get" and "GET" are two separate routes.
  for (const auto& r : slot->routes)
    if (r.method == method)
      throw std::invalid_argument("route registered twice: " + method + " " + slot->text);
  slot->routes.push_back({std::move(method), std::move(handler)});
  return *this;
}

Router& Router::fallback(Handler handler) {
  fallback_ = std::move(handler);
  return *this;
}

const Router::Pattern* Router::match(const std::vector<std::string_view>& path) const {
  // The most specific pattern wins: at the first segment where two candidates
  // differ, a literal beats a parameter.
  const Pattern* best = nullptr;
  for (const auto& p : patterns_) {
    // A trailing slash adds an empty segment, so "/a/" has two segments and never matches the
    // one-segment "/a".
    if (p.segments.size() != path.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; ok && i < path.size(); ++i)
      ok = p.segments[i].param ? !path[i].empty() : p.segments[i].text == path[i];
    if (!ok) continue;
    if (!best) {
      best = &p;
      continue;
    }
    // For "/users/me", both "/users/me" and "/users/:id" match. They first differ at index 1,
    // where the literal wins. Patterns with the same layout keep the first one registered.
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (best->segments[i].param != p.segments[i].param) {
        if (!p.segments[i].param) best = &p;
        break;
      }
    }
  }
  return best;
}

asio::awaitable<Response> Router::handle(Request& request) const {
  try {
    auto path = split_path(request.path());
    const Pattern* pattern = match(path);
    if (!pattern) {
      if (!fallback_) co_return empty(404);
      co_return co_await fallback_(request);
    }

    const Route* chosen = nullptr;
    const Route* get = nullptr;
    for (const auto& r : pattern->routes) {
      if (r.method == request.method) chosen = &r;
      if (r.method == "GET") get = &r;
    }
    // HEAD borrows the GET route only when no HEAD route is registered.
    if (!chosen && request.method == "HEAD") chosen = get;
    if (!chosen) {
      std::string allow;
      bool has_head = false;
      for (const auto& r : pattern->routes) has_head = has_head || r.method == "HEAD";
      for (const auto& r : pattern->routes) {
        if (!allow.empty()) allow += ',';
        allow += r.method;
        // Routes GET then POST, with no HEAD route, give "GET,HEAD,POST", in the order they were
        // registered.
        if (r.method == "GET" && !has_head) allow += ",HEAD";
      }
      Response r = empty(405);
      r.headers.emplace_back("allow", std::move(allow));
      co_return r;
    }

    // The request object may already hold values from an earlier routing pass; clearing them
    // leaves only this pattern's parameters.
    request.params.clear();
    for (std::size_t i = 0; i < path.size(); ++i) {
      const auto& segment = pattern->segments[i];
      if (!segment.param) continue;
      // Decoding comes after matching, so "a%20b" matches a parameter and arrives as "a b". Bytes
      // that decode to invalid UTF-8 get a 400 that names the parameter.
      std::string value = percent_decode(path[i]);
      if (!utf8::is_valid(value))
        co_return text("Invalid URL: Invalid UTF-8 in `" + segment.text + "`", 400);
      request.params.emplace_back(segment.text, std::move(value));
    }
    co_return co_await chosen->handler(request);
  } catch (const Rejection& rejection) {
    co_return rejection.response();
  }
}

}  // namespace fw::http
