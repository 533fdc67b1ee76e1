/*
 * Builds the HTTP router from the route table, giving each route a lambda that holds its own copy
 * of the web state, with the static files as fallback. It then runs the server. It makes one
 * connection attempt and reports the outcome either way, builds the shared state from the app, and
 * binds the loopback address. Then it prints the port it really got and serves until the server
 * stops.
 */
#include "api/web_server.hpp"

#include <fmt/format.h>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <cstdio>
#include <stdexcept>

#include "api/catalog_routes.hpp"
#include "api/data_route.hpp"
#include "api/export_route.hpp"
#include "api/route_table.hpp"
#include "api/static_files.hpp"
#include "api/statement_routes.hpp"
#include "app/console_text.hpp"
#include "platform/http/host.hpp"
#include "platform/http/server.hpp"
#include "platform/runtime/panic.hpp"

namespace fw::api {

namespace asio = boost::asio;

namespace {

// Keeps the OS message as the display text and adds a detail text with the code's value, its
// category name and the quoted message.
AppError bind_error(const boost::system::system_error& e) {
  const auto& code = e.code();
  return AppError::wrap(code.message(),
                        fmt::format("Os {{ code: {}, kind: {}, message: {} }}", code.value(),
                                    code.category().name(), debug_quoted(code.message())));
}

// A handler that failed with something other than an expected error is a panic: report
// it, and let the server close that one connection.
void report_handler_panic(std::exception_ptr e) {
  try {
    // Rethrown so that inside the catch it is the current exception that
    // panic_info_from_current_exception reads.
    std::rethrow_exception(e);
  } catch (...) {
    runtime::run_panic_hook(runtime::panic_info_from_current_exception());
  }
}

http::Handler route_handler(RouteId id, const WebState& state) {
  switch (id) {
    case RouteId::Info: return [state](http::Request&) { return get_info(state); };
    case RouteId::Tables: return [state](http::Request&) { return get_tables(state); };
    case RouteId::TableData: return [state](http::Request& r) { return get_table_data(state, r); };
    case RouteId::TableSchema:
      return [state](http::Request& r) { return get_table_schema(state, r); };
    case RouteId::Export: return [state](http::Request& r) { return export_table(state, r); };
    case RouteId::Query: return [state](http::Request& r) { return run_query(state, r); };
    case RouteId::Script: return [state](http::Request& r) { return run_script(state, r); };
  }
  // Reached only for a RouteId outside the listed values, since every listed case returns.
  throw std::logic_error("route without a handler");
}

}  // namespace

http::Router build_router(WebState state, const WebAssets& assets) {
  http::Router router;
  for (const RouteEntry& entry : ROUTES)
    router.route(std::string(entry.method), entry.pattern, route_handler(entry.id, state));
  // Captures assets by reference, so the assets must outlive the router.
  router.fallback([&assets](http::Request& r) -> asio::awaitable<http::Response> {
    co_return serve_static(assets, r);
  });
  return router;
}

asio::awaitable<void> run_web_server(ConnectionConfig config, std::uint16_t listen,
                                     BlockingThreads threads, const WebAssets& assets) {
  App app;
  try {
    // Runs on the statement threads so the blocking connect does not hold up this executor. A
    // failure only warns, because ensure_connected tries again when an API call arrives.
    co_await run_blocking(threads.statements, [&] { app.connect(config); });
    write_console(
        stdout, fmt::format("Connected to {}:{}/{}\n", config.host, config.port, config.database));
  } catch (const AppError& e) {
    write_console(stderr,
                  fmt::format("Warning: connection failed: {}. Server will retry on API calls.\n",
                              e.display_text()));
  }

  // The app goes in whether or not it connected, and every route handler gets a copy of this
  // state.
  WebState state = make_web_state(std::move(app), config, std::move(threads));
  http::Router router = build_router(state, assets);

  http::ServerOptions options;
  options.body_limit = REQUEST_BODY_LIMIT;
  options.max_connections = MAX_CLIENT_CONNECTIONS;
  // Listening on loopback keeps other machines out; the Host check keeps out pages of
  // other sites that make their own name resolve to 127.0.0.1 (DNS rebinding).
  options.host_allowed = http::is_loopback_host;
  // An optional, so that the server can be built inside the try and still be used after it.
  std::optional<http::Server> server;
  try {
    server.emplace(co_await asio::this_coro::executor, LISTEN_ADDRESS, listen, std::move(router),
                   options);
  } catch (const boost::system::system_error& e) {
    // Only a failure to build the server becomes an AppError, which leaves run_web_server.
    throw bind_error(e);
  }
  // Only now: whoever opens the address reaches this program, on the port it really got.
  write_console(stdout, fmt::format("fernwhistle web UI listening on http://{}:{}\n",
                                    LISTEN_ADDRESS, server->local_endpoint().port()));
  // Set before run, so every exception the server hands to its error hook while serving reaches
  // the panic hook.
  server->set_error_hook(report_handler_panic);
  co_await server->run();
}

}  // namespace fw::api
