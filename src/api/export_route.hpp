#pragma once
// GET /api/table/:schema/:name/export/:format: a table, or a page of it, as a CSV,
// JSON or SQL download.
#include <cstdint>

#include "api/web_state.hpp"
#include "platform/http/request.hpp"

namespace fw::api {

inline constexpr std::uint64_t EXPORT_DEFAULT_LIMIT = 5000;

boost::asio::awaitable<http::Response> export_table(WebState state, const http::Request& request);

}  // namespace fw::api
