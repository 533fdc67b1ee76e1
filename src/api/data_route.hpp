#pragma once
// GET /api/table/:schema/:name/data: one page, or all rows, of a catalog table.
#include <cstdint>

#include "api/web_state.hpp"
#include "platform/http/request.hpp"

namespace fw::api {

inline constexpr std::uint64_t DEFAULT_PAGE_LIMIT = 500;

boost::asio::awaitable<http::Response> get_table_data(WebState state, const http::Request& request);

}  // namespace fw::api
