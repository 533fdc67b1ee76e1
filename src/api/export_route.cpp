#include "api/export_route.hpp"

#include <cstdint>
#include <memory>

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

// The rows of a read whose format turned out unsupported: the table is still read so
// that a failing read answers 500 before the format is looked at.
class DiscardRows final : public RowSink {
 public:
  void columns(const std::vector<std::string>&) override {}
  void row(std::vector<CellValue>&) override {}
};

// Thrown out of a read whose client has gone: the read stops, and its database
// connection is closed at once rather than at the end of the table.
struct ClientGone {};

// Passes the rows on while the client is still there.
class WhileClientThere final : public RowSink {
 public:
  WhileClientThere(const http::Request& request, RowSink& sink) : request_(request), sink_(sink) {}
  void columns(const std::vector<std::string>& names) override { sink_.columns(names); }
  void row(std::vector<CellValue>& cells) override {
    // A look at the socket is a system call: once every so many rows is soon enough.
    if (++rows_ % CHECK_EVERY == 0 && request_.client_gone()) throw ClientGone{};
    sink_.row(cells);
  }

 private:
  static constexpr std::uint64_t CHECK_EVERY = 256;
  const http::Request& request_;
  RowSink& sink_;
  std::uint64_t rows_ = 0;
};

// Path separators would make the browser's file name a path, or be cut to the last part.
std::string download_name(const std::string& schema, const std::string& name,
                          std::string_view extension) {
  std::string out = schema + "_" + name + "." + std::string(extension);
  for (char& c : out)
    if (c == '/' || c == '\\') c = '_';
  return out;
}

std::unique_ptr<ExportWriter> writer_for(std::string_view format, const Table& table) {
  if (format == "csv") return std::make_unique<CsvWriter>();
  if (format == "json") return std::make_unique<JsonWriter>();
  return std::make_unique<SqlWriter>(table.schema, table.name);
}

}  // namespace

asio::awaitable<http::Response> export_table(WebState state, const http::Request& request) {
  const auto [offset_given, limit_given] = http::query_u64(request, {"offset", "limit"});
  const std::string& schema = request.param("schema");
  const std::string& name = request.param("name");
  const std::string& format = request.param("format");
  if (const auto failure = co_await ensure_connected(state))
    co_return error_response(*failure, 503);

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
      const Format* chosen = nullptr;
      for (const Format& f : FORMATS)
        if (f.name == format) chosen = &f;
      // The file is written as the rows arrive; a read failing part-way throws, and the
      // half-built file goes with the writer.
      const std::unique_ptr<ExportWriter> writer =
          chosen ? writer_for(chosen->name, *table) : nullptr;
      DiscardRows discard;
      WhileClientThere sink(request, writer ? static_cast<RowSink&>(*writer) : discard);
      a->read_rows(*table, page ? std::optional(RowRange{offset, limit}) : std::nullopt, sink,
                   SessionUse::Export);
      if (chosen == nullptr) return http::text("Unsupported format. Use csv, json, or sql.", 400);

      http::Response r = http::bytes(writer->finish(), std::string(chosen->content_type));
      r.set_header("content-disposition",
                   http::attachment(download_name(schema, name, chosen->name)));
      return r;
    });
  } catch (const AppError& e) {
    failure = e.display_text();
  } catch (const ClientGone&) {
    failure = "the client closed the connection";
  }
  if (failure) co_return error_response(*failure, 500);
  co_return reply;
}

}  // namespace fw::api
