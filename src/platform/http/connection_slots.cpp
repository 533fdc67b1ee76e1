#include "platform/http/connection_slots.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace http {

ConnectionSlots::ConnectionSlots(asio::any_io_executor executor, std::size_t cap)
    : cap_(std::max<std::size_t>(cap, 1)), freed_(executor, 1) {}

ConnectionSlots::IdleTicket ConnectionSlots::park(asio::any_io_executor executor,
                                                  std::function<void()> close) {
  std::lock_guard lock(mutex_);
  if (place_wanted_) {
    place_wanted_ = false;
    return nullptr;
  }
  auto ticket = std::make_shared<Idle>(Idle{std::move(executor), std::move(close)});
  idle_.push_back(ticket);
  return ticket;
}

bool ConnectionSlots::unpark(const IdleTicket& ticket) {
  std::lock_guard lock(mutex_);
  if (ticket->evicted) return false;
  idle_.remove(ticket);
  return true;
}

void ConnectionSlots::evict_oldest_locked() {
  if (idle_.empty()) return;
  IdleTicket oldest = std::move(idle_.front());
  idle_.pop_front();
  oldest->evicted = true;
  place_wanted_ = false;
  asio::post(oldest->executor, [oldest] {
    if (oldest->waiting) oldest->close();
  });
}

asio::awaitable<void> ConnectionSlots::take() {
  if (open_.load() >= cap_) {
    {
      std::lock_guard lock(mutex_);
      place_wanted_ = true;
      evict_oldest_locked();
    }
    while (open_.load() >= cap_) {
      auto [ec] = co_await freed_.async_receive(asio::as_tuple(asio::use_awaitable));
      if (ec) break;
    }
    std::lock_guard lock(mutex_);
    place_wanted_ = false;
  }
  ++open_;
}

void ConnectionSlots::release() {
  --open_;
  freed_.try_send(boost::system::error_code{});
}

}  // namespace http
