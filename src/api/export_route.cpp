#include "api/export_route.hpp"

#include <optional>

#include "api/export_file.hpp"
#include "api/route_start.hpp"
#include "platform/http/query.hpp"

namespace fw::api {

namespace asio = boost::asio;

namespace {

struct Format {
  std::string_view name;
  std::string_view content_type;
  ExportFormat format;
};

constexpr Format FORMATS[] = {
    {"csv", "text/csv; charset=utf-8", ExportFormat::Csv},
    {"json", "application/json", ExportFormat::Json},
    {"sql", "text/plain; charset=utf-8", ExportFormat::Sql},
};

const Format* format_named(std::string_view name) {
  for (const Format& f : FORMATS)
    if (f.name == name) return &f;
  return nullptr;
}

// Path separators would make the browser's file name a path, or be cut to the last part.
std::string download_name(const std::string& schema, const std::string& name,
                          std::string_view extension) {
  std::string out = schema + "_" + name + "." + std::string(extension);
  for (char& c : out)
    if (c == '/' || c == '\\') c = '_';
  return out;
}

}  // namespace

asio::awaitable<http::Response> export_table(WebState state, const http::Request& request) {
  request.watch_client();
  const auto [offset_given, limit_given] = http::query_u64(request, {"offset", "limit"});
  const std::string& schema = request.param("schema");
  const std::string& name = request.param("name");
  const Format* format = format_named(request.param("format"));

  // The lock covers the lookup and the copies alone: the read works on the copies, so no
  // export holds it while it waits for a thread, for the server or for its client.
  std::optional<ExportJob> job;
  {
    RouteStart<SharedAppGuard> started = co_await lock_path_table_shared(state, request);
    if (started.reply) co_return std::move(*started.reply);
    const SharedAppGuard& app = *started.app;
    const Table* table = started.table;
    const bool page =
        limit_given.has_value() || table->row_count.value_or(0) > EXPORT_DEFAULT_LIMIT;
    std::optional<RowRange> range;
    if (page)
      range = RowRange{offset_given.value_or(0), limit_given.value_or(EXPORT_DEFAULT_LIMIT)};
    job =
        ExportJob{app->config, *table, range, format ? format->format : ExportFormat::Unsupported};
  }

  // Until the first piece is there a failure is still an error reply; after it the file is
  // on its way, and a failure can only cut it short.
  std::shared_ptr<ExportFile> file = ExportFile::start(std::move(*job), state.exports);
  file->stop_when_client_leaves(request);
  FilePieces::Next first;
  std::optional<std::string> failure;
  try {
    first = co_await file->first_piece();
  } catch (const AppError& e) {
    failure = e.display_text();
  }
  if (failure) co_return error_response(*failure, 500);
  // An unsupported format is answered once the table was read all the same.
  if (format == nullptr) co_return http::text("Unsupported format. Use csv, json, or sql.", 400);

  http::Response reply = http::bytes(std::move(first.piece), std::string(format->content_type));
  reply.set_header("content-disposition",
                   http::attachment(download_name(schema, name, format->name)));
  // A file that fits in one piece goes as one body with its length.
  if (!first.last) reply.stream = std::move(file);
  co_return reply;
}

}  // namespace fw::api
