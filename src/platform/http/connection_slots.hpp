#pragma once

// The places for client connections (used by Server and the connection tasks). A
// connection that is kept alive and idle between requests holds its place only while
// nobody else wants it: once a new connection waits for a place, the idle one that has
// waited longest is closed, and one going idle closes at once instead.
//
// A connection going idle or busy touches only atomics of its own place and one shared
// flag; the lock and the list of places are for the accept loop while it waits, and for
// a connection's start and end.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fw::http {

class ConnectionSlots;

// One connection's place, from its start to its end. `idle` and `busy` are called on the
// connection's own executor; `close` runs there too.
class ConnectionPlace {
 public:
  // The connection waits idle for its next request. False when a new connection is
  // waiting for a place that no other idle connection gave up yet: this one should give
  // it now.
  bool idle();
  // The idle wait ended (bytes came, or it failed). False when the place was taken back
  // meanwhile, and the connection should close.
  bool busy();

 private:
  friend class ConnectionSlots;
  enum State : int { BUSY, IDLE, TAKEN };

  ConnectionSlots* slots_ = nullptr;
  boost::asio::any_io_executor executor_;
  std::function<void()> close_;  // ends the idle wait
  std::atomic<int> state_{BUSY};
  std::atomic<std::int64_t> idle_since_{0};  // which idle place is the oldest
  bool waiting_ = false;                     // on the connection's executor alone
};

class ConnectionSlots {
 public:
  ConnectionSlots(boost::asio::any_io_executor executor, std::size_t cap);

  // A started connection's place; `close` ends its idle wait. Given back by `leave`.
  std::shared_ptr<ConnectionPlace> enter(boost::asio::any_io_executor executor,
                                         std::function<void()> close);
  void leave(const std::shared_ptr<ConnectionPlace>& place);

  // The accept loop: a place for a connection it has accepted, taken from idle
  // connections when all are in use. Ends with the place counted as open.
  boost::asio::awaitable<void> take();
  // A connection ended.
  void release();

  std::size_t open() const { return open_.load(); }

 private:
  friend class ConnectionPlace;
  // Gives the waiting connection the place of the longest idle one, when there is one.
  void evict_oldest_locked();
  // A connection going idle while a place is wanted gives its own.
  bool give_up_locked(ConnectionPlace& place);

  const std::size_t cap_;
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<ConnectionPlace>> places_;
  // A connection waits and no place was freed for it yet. Written under the mutex, read
  // without it by connections going idle.
  std::atomic<bool> place_wanted_{false};
  // Wakes `take` when a connection ends; a stale wake-up only makes it look again.
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> freed_;
};

}  // namespace fw::http
