#include "api/export_file.hpp"

#include <boost/asio/post.hpp>

#include <atomic>

#include "api/export_writers.hpp"
#include "app/app.hpp"
#include "app/cancellation.hpp"

namespace fw::api {

namespace asio = boost::asio;

// What the reading thread and the holder of the file share. `stop` may come from any
// thread at any moment, and more than once.
struct ExportFile::Reading {
  FilePieces pieces;
  std::shared_ptr<Cancellation> cancel = std::make_shared<Cancellation>();
  std::atomic<bool> done{false};

  void stop() {
    pieces.close();
    // The statement may be waiting on the server with no row to notice the close.
    if (!done.load()) cancel->request();
  }
};

namespace {

// The read gives up: nobody takes the file any more.
struct Stopped {};

// The rows of a read whose format is unsupported: the table is still read, so that a
// failing read answers 500 before the format is looked at.
class DiscardRows final : public RowSink {
 public:
  explicit DiscardRows(const FilePieces& pieces) : pieces_(pieces) {}
  void columns(const std::vector<TableColumn>&) override {}
  void row(std::vector<CellValue>&) override {
    if (pieces_.closed()) throw Stopped{};
  }

 private:
  const FilePieces& pieces_;
};

// Hands the file on in pieces as the writer fills them. Pieces are large enough that
// sending them costs little per byte, and small enough to be many in a large file.
class PieceByPiece final : public RowSink {
 public:
  PieceByPiece(ExportWriter& writer, FilePieces& pieces) : writer_(writer), pieces_(pieces) {
    writer_.reserve(PIECE + ROOM);
  }
  void columns(const std::vector<TableColumn>& columns) override { writer_.columns(columns); }
  void row(std::vector<CellValue>& cells) override {
    if (pieces_.closed()) throw Stopped{};
    writer_.row(cells);
    if (writer_.pending() >= PIECE && !pieces_.put(writer_.take())) throw Stopped{};
  }

 private:
  static constexpr std::size_t PIECE = 512 * 1024;
  // Room past a piece for the row that fills it: the buffer then never grows, and stays
  // below the size that the allocator maps afresh (and unmaps) for every piece.
  static constexpr std::size_t ROOM = 64 * 1024;
  ExportWriter& writer_;
  FilePieces& pieces_;
};

std::unique_ptr<ExportWriter> writer_for(ExportFormat format, const Table& table) {
  switch (format) {
    case ExportFormat::Csv: return std::make_unique<CsvWriter>();
    case ExportFormat::Json: return std::make_unique<JsonWriter>();
    case ExportFormat::Sql: return std::make_unique<SqlWriter>(table.schema, table.name);
    case ExportFormat::Unsupported: break;
  }
  return nullptr;
}

// On the reading thread. Every outcome reaches the pieces, where the holder takes it.
void read_file(const ExportJob& job, ExportFile::Reading& reading) {
  // Stopped while it waited for a thread: it never connects.
  if (reading.pieces.closed()) return;
  App reader;
  reader.config = job.config;
  try {
    if (job.format == ExportFormat::Unsupported) {
      DiscardRows discard(reading.pieces);
      reader.read_rows(job.table, job.page, discard, SessionUse::Export, GeneratedColumns::Kept,
                       reading.cancel.get());
      reading.pieces.end({});
      return;
    }
    const std::unique_ptr<ExportWriter> writer = writer_for(job.format, job.table);
    // JSON is a file for reading and keeps every column; the others load back.
    const GeneratedColumns generated =
        job.format == ExportFormat::Json ? GeneratedColumns::Kept : GeneratedColumns::LeftOut;
    PieceByPiece sink(*writer, reading.pieces);
    reader.read_rows(job.table, job.page, sink, SessionUse::Export, generated,
                     reading.cancel.get());
    writer->finish();
    reading.pieces.end(writer->take());
  } catch (const Stopped&) {
    // Nobody to send to: the read's connection is closed on the way out.
  } catch (...) {
    reading.pieces.fail(std::current_exception());
  }
}

}  // namespace

std::shared_ptr<ExportFile> ExportFile::start(ExportJob job, const asio::any_io_executor& threads) {
  auto reading = std::make_shared<Reading>();
  asio::post(threads, [reading, job = std::move(job)] {
    read_file(job, *reading);
    reading->done = true;
  });
  return std::shared_ptr<ExportFile>(new ExportFile(std::move(reading)));
}

ExportFile::~ExportFile() { reading_->stop(); }

void ExportFile::stop_when_client_leaves(const http::Request& request) const {
  request.on_client_gone([reading = reading_] { reading->stop(); });
}

asio::awaitable<FilePieces::Next> ExportFile::first_piece() {
  FilePieces::Next first = co_await reading_->pieces.next();
  ended_ = first.last;
  co_return first;
}

asio::awaitable<std::string> ExportFile::next() {
  if (ended_) co_return std::string();
  FilePieces::Next next = co_await reading_->pieces.next();
  ended_ = next.last;
  // An empty last piece is the end of the body all the same.
  co_return std::move(next.piece);
}

}  // namespace fw::api
