#pragma once
// The web front end: the first connect attempt, the routes and the HTTP server.
#include <cstdint>
#include <string>

#include "api/web_assets.hpp"
#include "api/web_state.hpp"
#include "platform/http/router.hpp"

namespace fw::api {

inline constexpr std::size_t REQUEST_BODY_LIMIT = 10485760;
// A browser opens a handful; the rest of a flood waits in the listen backlog.
inline constexpr std::size_t MAX_CLIENT_CONNECTIONS = 128;
// Loopback only: the API runs SQL with the user's credentials and asks for no login.
inline constexpr const char* LISTEN_ADDRESS = "127.0.0.1";

// The routes of ROUTES over `state`, and the static files for every other path.
http::Router build_router(WebState state, const WebAssets& assets = WebAssets::embedded());

// Connects once, reports the outcome on the console, then serves until the process
// ends. Throws AppError when the port cannot be bound. `threads` run the database
// calls; `assets` (kept alive by the caller) is the web client it serves.
boost::asio::awaitable<void> run_web_server(ConnectionConfig config, std::uint16_t listen,
                                     BlockingThreads threads,
                                     const WebAssets& assets = WebAssets::embedded());

}  // namespace fw::api
