#pragma once
// POST /api/query and POST /api/script: run the statements of a SQL text.
#include "api/web_state.hpp"
#include "platform/http/request.hpp"

namespace fw::api {

boost::asio::awaitable<http::Response> run_query(WebState state, const http::Request& request);
boost::asio::awaitable<http::Response> run_script(WebState state, const http::Request& request);

}  // namespace fw::api
