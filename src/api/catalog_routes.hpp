#pragma once
// GET /api/info, GET /api/tables and GET /api/table/:schema/:name/schema: answered
// from the catalog in memory.
#include <nlohmann/json_fwd.hpp>

#include "api/web_state.hpp"
#include "platform/http/request.hpp"

namespace fw::api {

boost::asio::awaitable<http::Response> get_info(WebState state);
boost::asio::awaitable<http::Response> get_tables(WebState state);
boost::asio::awaitable<http::Response> get_table_schema(WebState state, const http::Request& request);

// The JSON form of a catalog table or view.
nlohmann::json table_json(const Table& table);

// The body of GET /api/tables for the App's catalog (empty lists without one).
std::string tables_reply(const App& app);

}  // namespace fw::api
