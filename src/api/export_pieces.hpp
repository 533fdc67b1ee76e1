#pragma once
// An export file on its way from the blocking thread that reads and writes it to the
// connection's task that sends it, a piece at a time. Only a few pieces wait at once: a
// reader that gets ahead of the network waits for it, so a file is never held whole.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <memory>
#include <optional>
#include <string>

#include "platform/http/response.hpp"

namespace fw::api {

class FilePieces {
 public:
  explicit FilePieces(const boost::asio::any_io_executor& io);

  // From the blocking thread. Hands on a piece, waiting while too many wait; false once
  // nobody will send it (the client went away): the read should stop.
  bool put(std::string piece);
  // The file is complete with this last piece, or it cannot be completed.
  void end(std::string last_piece);
  void fail(std::string failure_text);

  // From the connection's task: the next piece, with `last` set for the end of the file,
  // or the failure's text.
  struct Next {
    std::string piece;
    bool last = false;
    std::optional<std::string> failure;
  };
  boost::asio::awaitable<Next> next();

  // Nobody reads any more: a waiting or later `put` gives false.
  void close();

 private:
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>
      channel_;
};

// The pieces after the first as the rest of a streamed reply body; dropping it (the
// reply sent, or the client gone) closes the pieces.
std::shared_ptr<http::BodyStream> rest_of_file(std::shared_ptr<FilePieces> pieces);

}  // namespace fw::api
