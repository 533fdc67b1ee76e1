/*
 * A bounded hand-off between the thread that writes an export and the coroutine that sends it. put
 * blocks on a condition variable while WAITING pieces are queued. next suspends by parking its
 * completion handler in waiting_; put, end, fail and close each post that handler back to its own
 * executor. Once woken, next takes the front piece, or, if none is queued, rethrows the failure or
 * reports the stop.
 */
#include "api/export_pieces.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

#include "app/app_error.hpp"

namespace fw::api {

namespace asio = boost::asio;

bool FilePieces::put(std::string piece) {
  std::unique_lock hold(mutex_);
  // With four pieces queued the reader blocks here; close wakes it with closed set, so put returns
  // false instead of waiting for good.
  room_.wait(hold, [this] { return closed() || pieces_.size() < WAITING; });
  if (closed()) return false;
  pieces_.push_back(std::move(piece));
  wake_sender(hold);
  return true;
}

void FilePieces::end(std::string last_piece) {
  std::unique_lock hold(mutex_);
  // The last piece is queued even when it is empty, so next has something to return with last set.
  // Since end does not wait for room, the queue can briefly hold WAITING + 1 pieces.
  pieces_.push_back(std::move(last_piece));
  ended_ = true;
  wake_sender(hold);
}

void FilePieces::fail(std::exception_ptr failure) {
  std::unique_lock hold(mutex_);
  // Pieces already queued are handed out before this failure is rethrown.
  failure_ = std::move(failure);
  wake_sender(hold);
}

void FilePieces::close() {
  std::unique_lock hold(mutex_);
  closed_ = true;
  room_.notify_all();
  wake_sender(hold);
}

void FilePieces::wake_sender(std::unique_lock<std::mutex>& hold) {
  std::optional<Waiting> waiting;
  // The waiter is taken under the lock, so only one waker gets it; the post happens after
  // unlocking.
  waiting.swap(waiting_);
  hold.unlock();
  // On the sender's own executor, never inside the caller.
  if (waiting) asio::post(waiting->executor, std::move(waiting->handler));
}

asio::awaitable<FilePieces::Next> FilePieces::next() {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this](auto handler) {
        const auto executor = asio::get_associated_executor(handler);
        std::unique_lock hold(mutex_);
        // ready is checked under the same mutex the wakers hold, so a wake cannot slip between the
        // check and the parking.
        if (!ready()) {
          waiting_.emplace(executor, std::move(handler));
          return;
        }
        hold.unlock();
        asio::post(executor, std::move(handler));
      },
      asio::use_awaitable);
  std::unique_lock hold(mutex_);
  if (!pieces_.empty()) {
    // last is true only for the final queued piece once ended; with two pieces left, the first
    // comes back with last false.
    Next next{std::move(pieces_.front()), ended_ && pieces_.size() == 1};
    pieces_.pop_front();
    room_.notify_one();
    co_return next;
  }
  // With nothing queued, a failure is reported ahead of a plain stop.
  if (failure_) std::rethrow_exception(failure_);
  throw AppError::message("The export was stopped");
}

}  // namespace fw::api
