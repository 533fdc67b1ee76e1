#include "api/export_pieces.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <stdexcept>

namespace fw::api {

namespace asio = boost::asio;

namespace {

// Pieces that may wait to be sent: with pieces of about 512 KiB, about two megabytes.
constexpr std::size_t WAITING_PIECES = 4;

// The kinds of message besides a piece: the end, with the last piece, and a failure,
// with its text.
const boost::system::error_code END = asio::error::eof;
const boost::system::error_code FAILED = asio::error::operation_aborted;

class RestOfFile final : public http::BodyStream {
 public:
  explicit RestOfFile(std::shared_ptr<FilePieces> pieces) : pieces_(std::move(pieces)) {}
  ~RestOfFile() override { pieces_->close(); }

  asio::awaitable<std::string> next() override {
    if (ended_) co_return std::string();
    FilePieces::Next next = co_await pieces_->next();
    if (next.failure) throw std::runtime_error(*next.failure);
    ended_ = next.last;
    // An empty last piece is the end of the body all the same.
    co_return std::move(next.piece);
  }

 private:
  std::shared_ptr<FilePieces> pieces_;
  bool ended_ = false;
};

}  // namespace

FilePieces::FilePieces(const asio::any_io_executor& io) : channel_(io, WAITING_PIECES) {}

bool FilePieces::put(std::string piece) {
  try {
    channel_.async_send(boost::system::error_code(), std::move(piece), asio::use_future).get();
    return true;
  } catch (const boost::system::system_error&) {
    return false;  // closed
  }
}

void FilePieces::end(std::string last_piece) {
  channel_.async_send(END, std::move(last_piece), [](boost::system::error_code) {});
}

void FilePieces::fail(std::string failure_text) {
  channel_.async_send(FAILED, std::move(failure_text), [](boost::system::error_code) {});
}

asio::awaitable<FilePieces::Next> FilePieces::next() {
  auto [ec, text] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
  Next next;
  if (!ec) {
    next.piece = std::move(text);
  } else if (ec == END) {
    next.piece = std::move(text);
    next.last = true;
  } else if (ec == FAILED) {
    next.failure = std::move(text);
  } else {
    next.failure = "the export ended early";
  }
  co_return next;
}

void FilePieces::close() { channel_.close(); }

std::shared_ptr<http::BodyStream> rest_of_file(std::shared_ptr<FilePieces> pieces) {
  return std::make_shared<RestOfFile>(std::move(pieces));
}

}  // namespace fw::api
