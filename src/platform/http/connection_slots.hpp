#pragma once

// The places for client connections (used by Server and the connection tasks). A
// connection that is kept alive and idle between requests holds its place only while
// nobody else wants it: once a new connection waits for a place, the idle one that has
// waited longest is closed, and one going idle closes at once instead.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace http {

namespace asio = boost::asio;

class ConnectionSlots {
 public:
  ConnectionSlots(asio::any_io_executor executor, std::size_t cap);

  // An idle connection's hold on its place. `close` runs on the connection's own
  // executor, and only while `waiting` (touched on that executor alone) is still set.
  struct Idle {
    asio::any_io_executor executor;
    std::function<void()> close;
    bool waiting = true;
    bool evicted = false;  // under the mutex
  };
  using IdleTicket = std::shared_ptr<Idle>;

  // The connection waits idle for its next request. Null when a new connection is waiting
  // for a place that no other idle connection gave up yet: this one should give it now.
  IdleTicket park(asio::any_io_executor executor, std::function<void()> close);
  // The idle wait ended (bytes came, or it failed); false when the place was taken back
  // meanwhile, and the connection should close.
  bool unpark(const IdleTicket& ticket);

  // The accept loop: a place for a connection it has accepted, taken from idle
  // connections when all are in use. Ends with the place counted as open.
  asio::awaitable<void> take();
  // A connection ended.
  void release();

  std::size_t open() const { return open_.load(); }

 private:
  // Gives the waiting connection the place of the longest idle one, when there is one.
  void evict_oldest_locked();

  const std::size_t cap_;
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::list<IdleTicket> idle_;  // oldest first
  bool place_wanted_ = false;   // a connection waits and no place was freed for it yet
  // Wakes `take` when a connection ends; a stale wake-up only makes it look again.
  asio::experimental::concurrent_channel<void(boost::system::error_code)> freed_;
};

}  // namespace http
