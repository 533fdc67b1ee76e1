/*
 * Implements Request's accessors. `path` and `query` re-split the raw target on each call,
 * `header` returns the first case-insensitive match, and `param` throws for an undeclared name.
 * The client-gone queries go through the ClientWatch that `watch_client` creates and starts once;
 * until then they answer "not gone".
 */
#include "platform/http/request.hpp"

#include "platform/http/client_watch.hpp"
#include "platform/http/text.hpp"

#include <stdexcept>

namespace fw::http {

namespace {

// Splits an origin-form or absolute-form target into path and query.
std::pair<std::string_view, std::string_view> split_target(std::string_view target) {
  // The fragment is cut first, so a '?' inside it never starts the query.
  if (auto fragment = target.find('#'); fragment != std::string_view::npos)
    target = target.substr(0, fragment);
  if (auto scheme = target.find("://");
      scheme != std::string_view::npos && !target.starts_with('/')) {
    auto rest = target.substr(scheme + 3);
    auto slash = rest.find_first_of("/?");
    target = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  std::string_view path = target;
  std::string_view query;
  if (auto mark = target.find('?'); mark != std::string_view::npos) {
    path = target.substr(0, mark);
    query = target.substr(mark + 1);
  }
  if (path.empty()) path = "/";
  return {path, query};
}

}  // namespace

void Request::watch_client() const {
  // Repeated calls keep the first watch; with no connection, none is made.
  if (watch || connection == nullptr) return;
  watch = std::make_shared<ClientWatch>(*connection);
  watch->start();
}

bool Request::client_gone() const { return watch && watch->gone(); }

// A default stop_token can never be stopped.
std::stop_token Request::client_left() const { return watch ? watch->left() : std::stop_token(); }

bool Request::client_gone_now(bool ask) const { return watch && watch->gone_now(ask); }

void Request::on_client_gone(std::function<void()> hook) const {
  watch_client();
  // Without a watch (no connection), the hook is dropped.
  if (watch) watch->on_gone(std::move(hook));
}

std::string_view Request::path() const { return split_target(target).first; }

std::string_view Request::query() const { return split_target(target).second; }

std::optional<std::string_view> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return std::string_view(value);
  return std::nullopt;
}

const std::string& Request::param(std::string_view name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  throw std::out_of_range("no path parameter `" + std::string(name) + "`");
}

}  // namespace fw::http
