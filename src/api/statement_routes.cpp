#include "api/statement_routes.hpp"

#include <nlohmann/json.hpp>

#include "api/result_json.hpp"
#include "api/route_start.hpp"
#include "platform/http/json_body.hpp"

namespace fw::api {

namespace asio = boost::asio;

namespace {

// The shared steps of both routes; `run` does the work under the app lock and gives
// the 200 reply; a client that leaves cancels it.
template <class Run>
asio::awaitable<http::Response> run_statements(WebState state, const http::Request& request,
                                               Run run) {
  // From the start: a client that leaves while its request waits for the lock is gone
  // before its statements start.
  request.watch_client();
  // A named string, not a structured binding: not every compiler lets a lambda capture one.
  const std::string sql = std::move(http::json_body(request, "QueryRequest", {"sql"})[0]);
  RouteStart<AppGuard> started = co_await lock_app(state, request);
  if (started.reply) co_return std::move(*started.reply);
  const AppGuard& app = *started.app;
  const auto cancel = cancel_when_client_leaves(request);
  std::optional<http::Response> reply;
  std::optional<std::string> failure;
  try {
    reply = co_await run_blocking(state.blocking,
                                  [&, a = &*app, c = cancel.get()] { return run(*a, sql, c); });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  if (failure) co_return error_response(*failure, 400);
  co_return std::move(*reply);
}

}  // namespace

asio::awaitable<http::Response> run_query(WebState state, const http::Request& request) {
  return run_statements(std::move(state), request,
                        [](const App& app, const std::string& sql, Cancellation* cancel) {
                          // Written as the rows arrive; a statement failing part-way drops it
                          // for the 400.
                          std::string body = "{\"results\":[";
                          ResultJson writer(body);
                          app.stream_query(sql, writer, cancel);
                          body += "]}";
                          trim_heaps_after_large_reply(body.size());
                          return http::bytes(std::move(body), std::string(http::APPLICATION_JSON));
                        });
}

asio::awaitable<http::Response> run_script(WebState state, const http::Request& request) {
  return run_statements(
      std::move(state), request, [](const App& app, const std::string& sql, Cancellation* cancel) {
        app.execute_script(sql, cancel);
        return http::json({{"message", "Script executed successfully."}, {"status", "ok"}});
      });
}

}  // namespace fw::api
