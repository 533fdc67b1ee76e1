#include "api/data_route.hpp"

#include <nlohmann/json.hpp>

#include "api/result_json.hpp"
#include "platform/http/query.hpp"

namespace fw::api {

asio::awaitable<http::Response> get_table_data(WebState state, const http::Request& request) {
  const auto [offset_given, limit_given] = http::query_u64(request, {"offset", "limit"});
  const std::string& schema = request.param("schema");
  const std::string& name = request.param("name");
  if (const auto failure = co_await ensure_connected(state)) co_return error_response(*failure, 503);

  auto app = co_await state.app->lock();
  const Table* table = app->find_table(schema, name);
  if (table == nullptr) co_return error_response("Table not found", 404);

  const std::uint64_t total = table->row_count.value_or(0);
  const std::uint64_t limit = limit_given.value_or(DEFAULT_PAGE_LIMIT);
  const std::uint64_t offset = offset_given.value_or(0);
  // The cached count decides: a table that fits in one page is read whole.
  const bool page = total > limit;

  QueryResult result;
  std::optional<std::string> failure;
  try {
    result = co_await run_blocking(state.blocking, [&, a = &*app] {
      return page ? a->fetch_page(*table, offset, limit) : a->fetch_all(*table);
    });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  if (failure) co_return error_response(*failure, 500);

  co_return http::json({{"columns", result.columns},
                        {"limit", limit},
                        {"offset", offset},
                        {"rows", cells_to_strings(result.rows)},
                        {"total", total}});
}

}  // namespace fw::api
