#include "api/export_route.hpp"

#include "api/export_writers.hpp"
#include "platform/http/query.hpp"

namespace fw::api {

namespace {

struct Format {
  std::string_view name;
  std::string_view content_type;
};

constexpr Format FORMATS[] = {
    {"csv", "text/csv; charset=utf-8"},
    {"json", "application/json"},
    {"sql", "text/plain; charset=utf-8"},
};

}  // namespace

asio::awaitable<http::Response> export_table(WebState state, const http::Request& request) {
  const auto [offset_given, limit_given] = http::query_u64(request, {"offset", "limit"});
  const std::string& schema = request.param("schema");
  const std::string& name = request.param("name");
  const std::string& format = request.param("format");
  if (const auto failure = co_await ensure_connected(state)) co_return error_response(*failure, 503);

  auto app = co_await state.app->lock();
  const Table* table = app->find_table(schema, name);
  if (table == nullptr) co_return error_response("Table not found", 404);

  const bool page = limit_given.has_value() || table->row_count.value_or(0) > EXPORT_DEFAULT_LIMIT;
  const std::uint64_t offset = offset_given.value_or(0);
  const std::uint64_t limit = limit_given.value_or(EXPORT_DEFAULT_LIMIT);

  // Reading and writing both run off the I/O threads: a large file takes a while.
  std::optional<std::string> failure;
  http::Response reply;
  try {
    reply = co_await run_blocking(state.blocking, [&, a = &*app]() -> http::Response {
      QueryResult rows = page ? a->fetch_page(*table, offset, limit) : a->fetch_all(*table);
      const Format* chosen = nullptr;
      for (const Format& f : FORMATS)
        if (f.name == format) chosen = &f;
      if (chosen == nullptr) return http::text("Unsupported format. Use csv, json, or sql.", 400);

      std::string body = chosen->name == "csv"    ? write_csv(std::move(rows))
                         : chosen->name == "json" ? write_json(std::move(rows))
                                                  : write_sql(table->schema, table->name, std::move(rows));
      http::Response r = http::bytes(std::move(body), std::string(chosen->content_type));
      r.set_header("content-disposition", http::attachment(schema + "_" + name + "." + std::string(chosen->name)));
      return r;
    });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  if (failure) co_return error_response(*failure, 500);
  co_return reply;
}

}  // namespace fw::api
