#pragma once
// One export from the request to its last piece. The handler makes it from copies of
// what the read needs and awaits its first piece; the file then goes with the reply, and
// the connection holds it while it sends the rest. The read runs on a thread of the
// exports' own pool and hands the file on in pieces. Dropping the file, or `stop` when
// its client leaves, ends the read at once wherever it waits: for a thread, for the
// server's rows, or for room to put a piece.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "api/export_pieces.hpp"
#include "app/catalog.hpp"
#include "app/table_stream.hpp"
#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

namespace fw::api {

// An unsupported format is answered only once the table was read, so that a failing read
// answers 500 first: its rows are read and dropped.
enum class ExportFormat { Csv, Json, Sql, Unsupported };

// What an export reads, and in which form. The copies let the app lock go before the read
// waits for anything.
struct ExportJob {
  std::optional<ConnectionConfig> config;
  Table table;
  std::optional<RowRange> page;
  ExportFormat format = ExportFormat::Unsupported;
};

class ExportFile final : public http::BodyStream {
 public:
  // Starts the read on `threads`.
  static std::shared_ptr<ExportFile> start(ExportJob job,
                                           const boost::asio::any_io_executor& threads);
  ~ExportFile() override;

  // Ends the read, from now on, once the client of `request` has left; until the handler
  // returns, while the connection does not yet look at the file itself.
  void stop_when_client_leaves(const http::Request& request) const;

  // The first piece, with `last` set when it is the whole file. Throws the read's
  // AppError, or another once stopped.
  boost::asio::awaitable<FilePieces::Next> first_piece();
  // The pieces after the first; throws when the file cannot be completed.
  boost::asio::awaitable<std::string> next() override;

  struct Reading;

 private:
  explicit ExportFile(std::shared_ptr<Reading> reading) : reading_(std::move(reading)) {}
  std::shared_ptr<Reading> reading_;
  bool ended_ = false;
};

}  // namespace fw::api
