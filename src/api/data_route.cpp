/*
 * Serves a table's rows as JSON: it parses offset and limit from the query, finds the table with
 * lock_path_table, writes the fixed reply fields ahead of time and streams the rows into a
 * ResultJson on the blocking pool. An AppError from the read becomes a 500 reply with its display
 * text.
 */
#include "api/data_route.hpp"

#include "api/json_text.hpp"
#include "api/result_json.hpp"
#include "api/route_start.hpp"
#include "platform/http/query.hpp"

namespace fw::api {

namespace asio = boost::asio;

asio::awaitable<http::Response> get_table_data(WebState state, const http::Request& request) {
  request.watch_client();
  const auto [offset_given, limit_given] = http::query_u64(request, {"offset", "limit"});
  RouteStart<AppGuard> started = co_await lock_path_table(state, request);
  if (started.reply) co_return std::move(*started.reply);
  const AppGuard& app = *started.app;
  const Table* table = started.table;

  // An unknown count counts as 0, so such a table is never paged and is read whole.
  const std::uint64_t total = table->row_count.value_or(0);
  const std::uint64_t limit = limit_given.value_or(DEFAULT_PAGE_LIMIT);
  const std::uint64_t offset = offset_given.value_or(0);
  // The cached count decides: a table that fits in one page is read whole.
  const bool page = total > limit;

  // {"columns","limit","offset","rows","total"}, written as the rows arrive.
  std::string middle = "\"limit\":";
  // The fixed fields are written before the read and moved into the writer, which places them
  // around the rows.
  append_reply_number(middle, limit);
  middle += ",\"offset\":";
  append_reply_number(middle, offset);
  middle += ',';
  std::string tail = ",\"total\":";
  append_reply_number(tail, total);

  const auto cancel = cancel_when_client_leaves(request);
  std::optional<http::Response> reply;
  std::optional<std::string> failure;
  try {
    // The guard in `started` stays held across this await, so the App behind `a` and `table`
    // remain valid while the lambda runs elsewhere. The locals it captures by reference live in
    // this coroutine's frame.
    reply = co_await run_blocking(state.blocking, [&, a = &*app] {
      std::string body;
      ResultJson writer(body, std::move(middle), std::move(tail));
      // With total 1200 and limit 500 only rows offset to offset+499 are read; with total 300 the
      // whole table is read and offset does not narrow it.
      a->stream_rows(*table, page ? std::optional(RowRange{offset, limit}) : std::nullopt, writer,
                     cancel.get());
      trim_heaps_after_large_reply(body.size());
      return http::bytes(std::move(body), std::string(http::APPLICATION_JSON));
    });
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  // Only AppError becomes this 500 reply; any other exception leaves the coroutine.
  if (failure) co_return error_response(*failure, 500);
  co_return std::move(*reply);
}

}  // namespace fw::api
