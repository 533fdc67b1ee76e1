/*
 * Counts open connections against a cap and, when every place is in use, takes one back from a
 * kept-alive connection idling between requests. A connection marks itself IDLE in `idle` and BUSY
 * in `busy`. The accept loop turns an IDLE place into TAKEN by compare-exchange, so each race has
 * one winner. `take` raises `place_wanted_`, evicts the longest-idle place, and waits on `freed_`
 * until `release` lowers `open_` below the cap. If no place was idle, the next connection to go
 * idle gives up its own place.
 */
#include "platform/http/connection_slots.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>

namespace fw::http {

namespace asio = boost::asio;

// A place goes IDLE before it looks at `place_wanted_`, and `take` raises the flag before
// it looks at the places (both sequentially consistent): so either the connection sees the
// flag and gives its place, or the accept loop sees the connection idle and takes it.
bool ConnectionPlace::idle() {
  // Read only to order idle places by age, so a relaxed store is enough.
  idle_since_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                    std::memory_order_relaxed);
  waiting_ = true;
  state_.store(IDLE);
  // Fast path: with nobody waiting, the connection keeps its place without taking the lock.
  if (!slots_->place_wanted_.load()) return true;
  std::lock_guard lock(slots_->mutex_);
  if (!slots_->give_up_locked(*this)) return true;
  // The place is now TAKEN, so the caller closes at once instead of waiting.
  waiting_ = false;
  return false;
}

bool ConnectionPlace::busy() {
  waiting_ = false;
  int expected = IDLE;
  // Fails only when the accept loop made the place TAKEN during the wait.
  return state_.compare_exchange_strong(expected, BUSY);
}

ConnectionSlots::ConnectionSlots(asio::any_io_executor executor, std::size_t cap)
    : cap_(std::max<std::size_t>(cap, 1)), freed_(executor, 1) {}

std::shared_ptr<ConnectionPlace> ConnectionSlots::enter(asio::any_io_executor executor,
                                                        std::function<void()> close) {
  auto place = std::make_shared<ConnectionPlace>();
  place->slots_ = this;
  place->executor_ = std::move(executor);
  place->close_ = std::move(close);
  std::lock_guard lock(mutex_);
  places_.push_back(place);
  return place;
}

void ConnectionSlots::leave(const std::shared_ptr<ConnectionPlace>& place) {
  std::lock_guard lock(mutex_);
  const auto at = std::find(places_.begin(), places_.end(), place);
  // An unknown or already removed place is ignored. Removal swaps in the last entry, since
  // eviction sorts by age and not by list order.
  if (at == places_.end()) return;
  *at = std::move(places_.back());
  places_.pop_back();
}

bool ConnectionSlots::give_up_locked(ConnectionPlace& place) {
  // Checked again under the lock, since another place may have satisfied the waiter after the
  // unlocked read.
  if (!place_wanted_.load()) return false;
  int expected = ConnectionPlace::IDLE;
  if (!place.state_.compare_exchange_strong(expected, ConnectionPlace::TAKEN)) return false;
  place_wanted_.store(false);
  return true;
}

void ConnectionSlots::evict_oldest_locked() {
  std::vector<std::pair<std::int64_t, std::shared_ptr<ConnectionPlace>>> idle;
  for (const auto& place : places_)
    if (place->state_.load() == ConnectionPlace::IDLE)
      idle.emplace_back(place->idle_since_.load(std::memory_order_relaxed), place);
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Oldest first: places idle since 100 and 250 are tried in that order.
  for (const auto& candidate : idle) {
    std::shared_ptr<ConnectionPlace> taken = candidate.second;
    int expected = ConnectionPlace::IDLE;
    // Lost to the connection itself: bytes came and it went busy.
    if (!taken->state_.compare_exchange_strong(expected, ConnectionPlace::TAKEN)) continue;
    place_wanted_.store(false);
    auto executor = taken->executor_;
    // `waiting_` is touched only on the connection's executor, so it is read there; a connection
    // already past its idle wait is not closed.
    asio::post(executor, [taken = std::move(taken)] {
      if (taken->waiting_) taken->close_();
    });
    return;
  }
}

asio::awaitable<void> ConnectionSlots::take() {
  if (open_.load() >= cap_) {
    {
      std::lock_guard lock(mutex_);
      place_wanted_.store(true);
      // When no place is idle, nothing is taken and the flag stays raised.
      evict_oldest_locked();
    }
    while (open_.load() >= cap_) {
      auto [ec] = co_await freed_.async_receive(asio::as_tuple(asio::use_awaitable));
      // A channel error ends the wait, and the place is counted anyway.
      if (ec) break;
    }
    std::lock_guard lock(mutex_);
    // Lowered so that connections going idle later keep their places.
    place_wanted_.store(false);
  }
  ++open_;
}

void ConnectionSlots::release() {
  --open_;
  freed_.try_send(boost::system::error_code{});
}

}  // namespace fw::http
