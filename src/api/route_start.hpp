#pragma once
// The first steps of the routes that reach the database: connected, then the app lock,
// then for the table routes the table that the path names. A request that its client
// leaves gives up its place in the queue, and one whose client has gone by the time it
// holds the lock starts nothing. (Only a request that watches its client, see
// `http::Request::watch_client`, can tell.)
#include <boost/asio/awaitable.hpp>

#include <optional>

#include "api/web_state.hpp"
#include "app/catalog.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace fw::api {

using AppGuard = runtime::AsyncMutex<App>::Guard;
using SharedAppGuard = runtime::AsyncMutex<App>::SharedGuard;

template <class Guard>
struct RouteStart {
  // Set when the route answers at once: not connected (503), no such table (404), or
  // the client left (a reply nobody reads).
  std::optional<http::Response> reply;
  std::optional<Guard> app;      // held when `reply` is not set
  const Table* table = nullptr;  // the path's table, for the table routes
};

boost::asio::awaitable<RouteStart<AppGuard>> lock_app(WebState state, const http::Request& request);
// The table named by the path's `schema` and `name` parameters, found under the lock.
boost::asio::awaitable<RouteStart<AppGuard>> lock_path_table(WebState state, const http::Request& request);
boost::asio::awaitable<RouteStart<SharedAppGuard>> lock_path_table_shared(WebState state,
                                                                   const http::Request& request);

}  // namespace fw::api
