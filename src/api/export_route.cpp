#include "api/export_route.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <cstdint>
#include <memory>

#include "api/export_pieces.hpp"
#include "api/export_writers.hpp"
#include "platform/http/query.hpp"

namespace fw::api {

namespace {

using AppGuard = runtime::AsyncMutex<App>::Guard;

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
  void columns(const std::vector<TableColumn>&) override {}
  void row(std::vector<CellValue>&) override {}
};

// Thrown out of a read whose client has gone: the read stops, and its database
// connection is closed at once rather than at the end of the table.
struct ClientGone {};

// A look at the client's socket now and then while rows are read: it is a system call,
// so once every so many rows is soon enough.
class ClientWatch {
 public:
  explicit ClientWatch(const http::Request* request) : request_(request) {}
  // Throws ClientGone once the client has gone.
  void check() {
    if (request_ != nullptr && ++rows_ % CHECK_EVERY == 0 && request_->client_gone())
      throw ClientGone{};
  }
  // The request is no longer the handler's to look at.
  void stop() { request_ = nullptr; }

 private:
  static constexpr std::uint64_t CHECK_EVERY = 256;
  const http::Request* request_;
  std::uint64_t rows_ = 0;
};

// Passes the rows on while the client is still there.
class WhileClientThere final : public RowSink {
 public:
  WhileClientThere(const http::Request& request, RowSink& sink) : watch_(&request), sink_(sink) {}
  void columns(const std::vector<TableColumn>& columns) override { sink_.columns(columns); }
  void row(std::vector<CellValue>& cells) override {
    watch_.check();
    sink_.row(cells);
  }

 private:
  ClientWatch watch_;
  RowSink& sink_;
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

// Hands the file on in pieces as the writer fills them. Pieces are large enough that
// sending them costs little per byte, and small enough to be many in a large file. Until
// the first piece is handed on the handler still waits, and the client is watched as the
// rows come; after it, the request is the connection's again and a client that leaves
// shows as a failed send. With the first piece the app lock goes too: the rest of the
// file comes at the pace of the client, and a slow one must not hold back every other
// request.
class PieceByPiece final : public RowSink {
 public:
  PieceByPiece(ExportWriter& writer, FilePieces& pieces, const http::Request& request,
               AppGuard& app)
      : writer_(writer), pieces_(pieces), watch_(&request), app_(app) {
    writer_.reserve(PIECE + ROOM);
  }
  void columns(const std::vector<TableColumn>& columns) override { writer_.columns(columns); }
  void row(std::vector<CellValue>& cells) override {
    writer_.row(cells);
    if (writer_.pending() < PIECE) {
      watch_.check();
      return;
    }
    watch_.stop();
    if (!pieces_.put(writer_.take())) throw ClientGone{};
    app_.unlock();
  }

 private:
  static constexpr std::size_t PIECE = 512 * 1024;
  // Room past a piece for the row that fills it: the buffer then never grows, and stays
  // below the size that the allocator maps afresh (and unmaps) for every piece.
  static constexpr std::size_t ROOM = 64 * 1024;
  ExportWriter& writer_;
  FilePieces& pieces_;
  ClientWatch watch_;
  AppGuard& app_;
};

// What an export reads: which table, which rows, in which form.
struct ExportRead {
  const Table* table;
  std::optional<RowRange> page;
  const Format* format;
};

// Reads and writes the file on the blocking executor, handing it on in pieces. The read
// works on copies of the connection settings and the table, so nothing of the app is used
// once its lock is given back (with the first piece, or at the end).
void start_file(WebState state, AppGuard app, ExportRead read, const http::Request& request,
                std::shared_ptr<FilePieces> pieces) {
  App reader;
  reader.config = app->config;
  asio::post(state.blocking, [state, app = std::move(app), reader = std::move(reader),
                              table = *read.table, read, &request, pieces]() mutable {
    const std::unique_ptr<ExportWriter> writer = writer_for(read.format->name, table);
    // JSON is a file for reading and keeps every column; the others load back.
    const GeneratedColumns generated =
        read.format->name == "json" ? GeneratedColumns::Kept : GeneratedColumns::LeftOut;
    try {
      PieceByPiece sink(*writer, *pieces, request, app);
      reader.read_rows(table, read.page, sink, SessionUse::Export, generated);
      writer->finish();
      app.unlock();
      pieces->end(writer->take());
    } catch (const AppError& e) {
      app.unlock();
      pieces->fail(e.display_text());
    } catch (const ClientGone&) {
      // Nobody to send to: the read's connection is closed on the way out.
      app.unlock();
      pieces->fail("the client closed the connection");
    }
  });
}

}  // namespace

asio::awaitable<http::Response> export_table(WebState state, const http::Request& request) {
  request.watch_client();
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
  const std::optional<RowRange> range =
      page ? std::optional(RowRange{offset_given.value_or(0), limit_given.value_or(EXPORT_DEFAULT_LIMIT)})
           : std::nullopt;
  const Format* chosen = nullptr;
  for (const Format& f : FORMATS)
    if (f.name == format) chosen = &f;

  if (chosen == nullptr) {
    // Read all the same, off the I/O threads, while the client is still there.
    std::optional<std::string> failure;
    try {
      co_await run_blocking(state.blocking, [&, a = &*app] {
        DiscardRows discard;
        WhileClientThere sink(request, discard);
        a->read_rows(*table, range, sink, SessionUse::Export);
      });
    } catch (const AppError& e) {
      failure = e.display_text();
    } catch (const ClientGone&) {
      failure = "the client closed the connection";
    }
    if (failure) co_return error_response(*failure, 500);
    co_return http::text("Unsupported format. Use csv, json, or sql.", 400);
  }

  // Until the first piece is there a failure is still an error reply; after it the file is
  // on its way, and a failure can only cut it short.
  auto pieces = std::make_shared<FilePieces>(co_await asio::this_coro::executor);
  start_file(state, std::move(app), ExportRead{table, range, chosen}, request, pieces);
  FilePieces::Next first = co_await pieces->next();
  if (first.failure) {
    pieces->close();
    co_return error_response(*first.failure, 500);
  }
  http::Response reply = http::bytes(std::move(first.piece), std::string(chosen->content_type));
  reply.set_header("content-disposition",
                   http::attachment(download_name(schema, name, chosen->name)));
  // A file that fits in one piece goes as one body with its length.
  if (!first.last) reply.stream = rest_of_file(std::move(pieces));
  co_return reply;
}

}  // namespace fw::api
