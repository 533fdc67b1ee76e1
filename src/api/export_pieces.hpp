#pragma once
// An export file on its way from the thread that reads and writes it to the connection's
// task that sends it, a piece at a time. Only a few pieces wait at once: a reader that gets
// ahead of the network waits for it, so a file is never held whole. Either side may go at
// any moment, and the other is woken: `close` wakes a reader waiting for room, the end or
// a failure wakes a sender waiting for a piece.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace fw::api {

class FilePieces {
 public:
  // Pieces that may wait to be sent: with pieces of about 512 KiB, about two megabytes.
  static constexpr std::size_t WAITING = 4;

  // From the reading thread. Hands on a piece, waiting while too many wait; false once
  // nobody will send it (`close`): the read should stop.
  bool put(std::string piece);
  // The file is complete with this last piece, or it cannot be completed.
  void end(std::string last_piece);
  void fail(std::exception_ptr failure);

  // From the connection's task, one call at a time: the next piece, with `last` set for
  // the end of the file. Throws the read's failure, or AppError once closed.
  struct Next {
    std::string piece;
    bool last = false;
  };
  boost::asio::awaitable<Next> next();

  // Nobody sends any more: a waiting or later `put` gives false, `next` throws. Any thread.
  void close();
  bool closed() const { return closed_.load(std::memory_order_relaxed); }

 private:
  // Callers hold mutex_.
  bool ready() const { return !pieces_.empty() || failure_ || closed(); }
  // Resumes a waiting `next`; releases `hold` first.
  void wake_sender(std::unique_lock<std::mutex>& hold);

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::string> pieces_;
  bool ended_ = false;  // the back of pieces_ is the last one
  std::exception_ptr failure_;
  std::atomic<bool> closed_{false};
  // A sender waiting for a piece. (Made in place and moved only by construction: the
  // handler's move assignment is broken in this Boost.)
  struct Waiting {
    template <class Handler>
    Waiting(boost::asio::any_io_executor e, Handler&& h)
        : executor(std::move(e)), handler(std::forward<Handler>(h)) {}
    boost::asio::any_io_executor executor;
    boost::asio::any_completion_handler<void()> handler;
  };
  std::optional<Waiting> waiting_;
};

}  // namespace fw::api
