#include "api/route_start.hpp"

#include <type_traits>

namespace fw::api {

namespace asio = boost::asio;

namespace {

template <class Guard>
asio::awaitable<std::optional<Guard>> wait_for_app(WebState& state, std::stop_token left) {
  if constexpr (std::is_same_v<Guard, SharedAppGuard>)
    co_return co_await state.app->lock_shared(std::move(left));
  else
    co_return co_await state.app->lock(std::move(left));
}

template <class Guard>
asio::awaitable<RouteStart<Guard>> start(WebState state, const http::Request& request,
                                         bool with_table) {
  RouteStart<Guard> started;
  // Read before anything waits: a route whose path has no such parameter is at fault.
  const std::string* schema = with_table ? &request.param("schema") : nullptr;
  const std::string* name = with_table ? &request.param("name") : nullptr;
  // A loaded catalog stays for good, so once there is one the route's own wait for the
  // lock is the only one; without one, the request connects first.
  started.app = co_await wait_for_app<Guard>(state, request.client_left());
  bool waited = started.app && started.app->waited();
  if (started.app && !(*started.app)->catalog) {
    started.app.reset();
    const auto failure = co_await ensure_connected(state, request.client_left());
    if (failure && !request.client_gone()) {
      started.reply = error_response(*failure, 503);
      co_return std::move(started);
    }
    if (!failure) started.app = co_await wait_for_app<Guard>(state, request.client_left());
    waited = true;
  }
  // Given up while it waited, or gone by now: its work would be for nobody.
  if (!started.app || request.client_gone_now(waited)) {
    started.app.reset();
    started.reply = client_left_reply();
    co_return std::move(started);
  }
  if (with_table) {
    started.table = (*started.app)->find_table(*schema, *name);
    if (started.table == nullptr) {
      started.app.reset();
      started.reply = error_response("Table not found", 404);
    }
  }
  co_return std::move(started);
}

}  // namespace

asio::awaitable<RouteStart<AppGuard>> lock_app(WebState state, const http::Request& request) {
  return start<AppGuard>(std::move(state), request, false);
}

asio::awaitable<RouteStart<AppGuard>> lock_path_table(WebState state,
                                                      const http::Request& request) {
  return start<AppGuard>(std::move(state), request, true);
}

asio::awaitable<RouteStart<SharedAppGuard>> lock_path_table_shared(WebState state,
                                                                   const http::Request& request) {
  return start<SharedAppGuard>(std::move(state), request, true);
}

}  // namespace fw::api
