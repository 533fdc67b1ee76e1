/*
 * Turns the in-memory catalog into the JSON answers for the info, tables and table-schema routes.
 * table_json gives one table or view its JSON form, which table_list and tables_reply build on.
 * get_tables does not build anything per request: it sends the text in state.replies->tables.
 * get_info and get_tables may call ensure_connected first, while get_table_schema relies on
 * lock_path_table_shared to find the path's table or supply an early reply.
 */
#include "api/catalog_routes.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/route_start.hpp"

namespace fw::api {

namespace asio = boost::asio;

namespace {

// An unknown count becomes JSON null rather than 0, so it stays distinct from an empty table.
nlohmann::json optional_count(const std::optional<std::uint64_t>& count) {
  return count ? nlohmann::json(*count) : nlohmann::json(nullptr);
}

nlohmann::json table_list(const std::vector<Table>& tables) {
  auto list = nlohmann::json::array();
  for (const Table& t : tables) list.push_back(table_json(t));
  return list;
}

}  // namespace

nlohmann::json table_json(const Table& table) {
  return {{"columns", table.columns},
          {"name", table.name},
          {"row_count", optional_count(table.row_count)},
          {"schema", table.schema},
          {"sql", table.sql}};
}

std::string tables_reply(const App& app) {
  // Both keys are always present; without a catalog they stay empty arrays.
  nlohmann::json reply = {{"tables", nlohmann::json::array()}, {"views", nlohmann::json::array()}};
  if (app.catalog) {
    reply["tables"] = table_list(app.catalog->tables);
    reply["views"] = table_list(app.catalog->views);
  }
  // Only the body of a JSON response is kept, so the text is what http::json would send.
  return http::json(reply).body;
}

namespace {

nlohmann::json info_reply(const App& app, const std::optional<std::string>& failure) {
  // These defaults keep every key in the reply when no catalog is loaded; "error" is null unless a
  // failure is passed.
  nlohmann::json info = {{"database", ""}, {"server", ""}, {"tableCount", 0}, {"viewCount", 0}};
  info["error"] = failure ? nlohmann::json(*failure) : nlohmann::json(nullptr);
  if (app.catalog) {
    const Catalog& c = *app.catalog;
    info["database"] = c.database;
    // For example, host db and port 5432 give "db:5432".
    info["server"] = fmt::format("{}:{}", c.host, c.port);
    info["tableCount"] = c.tables.size();
    info["viewCount"] = c.views.size();
  }
  return info;
}

}  // namespace

// The catalog routes only read: they hold the app lock shared, so they wait behind
// database work but never for one another.
asio::awaitable<http::Response> get_info(WebState state) {
  // A loaded catalog stays for good, so one look under the lock answers; only without
  // one does the request try to connect first.
  {
    auto app = co_await state.app->lock_shared();
    if (app->catalog) co_return http::json(info_reply(*app, std::nullopt));
  }
  // The guard from the block above is gone by now, so connecting runs without this request holding
  // the lock.
  const auto failure = co_await ensure_connected(state);
  auto app = co_await state.app->lock_shared();
  // After the attempt the catalog may or may not be loaded; either way the reply carries the
  // failure text, or null.
  co_return http::json(info_reply(*app, failure));
}

asio::awaitable<http::Response> get_tables(WebState state) {
  // A failed connection is answered with status 200 and the error body, not with a server error
  // status.
  if (const auto failure = co_await ensure_connected(state))
    co_return error_response(*failure, 200);
  std::string body;
  {
    auto app = co_await state.app->lock_shared();
    // The cached text is copied while the shared guard is held, and sent only after the guard is
    // released.
    body = state.replies->tables;
  }
  co_return http::bytes(std::move(body), std::string(http::APPLICATION_JSON));
}

asio::awaitable<http::Response> get_table_schema(WebState state, const http::Request& request) {
  RouteStart<SharedAppGuard> started = co_await lock_path_table_shared(state, request);
  // With an early reply (set by lock_path_table_shared) it goes out as is; otherwise `table`
  // points into the catalog while `started` holds the guard.
  if (started.reply) co_return std::move(*started.reply);
  const Table* table = started.table;
  // With no stored definition a comment line stands in; schema public and name t give -- Schema
  // definition not available for "public"."t".
  const std::string sql = !table->sql.empty()
                              ? table->sql
                              : fmt::format("-- Schema definition not available for \"{}\".\"{}\"",
                                            table->schema, table->name);
  co_return http::json({{"columns", table->columns},
                        {"name", table->name},
                        {"rowCount", optional_count(table->row_count)},
                        {"schema", table->schema},
                        {"sql", sql}});
}

}  // namespace fw::api
