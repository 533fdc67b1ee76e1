#include "platform/runtime/async_lock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace fw::runtime {

namespace asio = boost::asio;

AsyncLock::Guard& AsyncLock::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    lock_ = std::exchange(other.lock_, nullptr);
    shared_ = other.shared_;
    waited_ = other.waited_;
  }
  return *this;
}

void AsyncLock::Guard::unlock() noexcept {
  if (auto* lock = std::exchange(lock_, nullptr)) lock->release(shared_);
}

asio::awaitable<AsyncLock::Guard> AsyncLock::lock() { return acquire(false, {}); }

asio::awaitable<AsyncLock::Guard> AsyncLock::lock_shared() { return acquire(true, {}); }

asio::awaitable<AsyncLock::Guard> AsyncLock::lock(std::stop_token stop) {
  return acquire(false, std::move(stop));
}

asio::awaitable<AsyncLock::Guard> AsyncLock::lock_shared(std::stop_token stop) {
  return acquire(true, std::move(stop));
}

asio::awaitable<AsyncLock::Guard> AsyncLock::acquire(bool shared, std::stop_token stop) {
  if (stop.stop_requested()) co_return Guard();
  // The uncontended case returns without a trip through the executor.
  if (try_acquire(shared)) co_return Guard(this, shared, false);
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ticket = ++tickets_;
  }
  // A stop that comes before the waiter is queued finds nothing to take out; `enqueue`
  // then sees it, under the same mutex.
  const std::stop_callback leave(stop, [this, ticket] { give_up(ticket); });
  const bool granted = co_await async_acquire(shared, ticket, stop, asio::use_awaitable);
  if (!granted) co_return Guard();
  co_return Guard(this, shared, true);
}

std::size_t AsyncLock::waiters() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return queue_.size();
}

bool AsyncLock::grant_now(bool shared) {
  // Anyone waiting means the lock is held and the newcomer goes behind them.
  if (locked_ || !queue_.empty()) return false;
  if (shared) {
    ++readers_;
    return true;
  }
  if (readers_ > 0) return false;
  locked_ = true;
  return true;
}

bool AsyncLock::try_acquire(bool shared) {
  std::lock_guard<std::mutex> hold(mutex_);
  return grant_now(shared);
}

void AsyncLock::grant_front(std::deque<Waiter>& granted) {
  // The lock passes to the oldest waiter, and with a reader to every reader queued
  // right behind it.
  while (!queue_.empty()) {
    Waiter& front = queue_.front();
    if (front.shared) {
      if (locked_) return;
      ++readers_;
    } else {
      if (locked_ || readers_ > 0) return;
      locked_ = true;
    }
    granted.push_back(std::move(front));
    queue_.pop_front();
    if (locked_) return;
  }
}

void AsyncLock::enqueue(Waiter waiter) {
  bool granted = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    granted = grant_now(waiter.shared);
    if (!granted && !waiter.stop.stop_requested()) {
      queue_.push_back(std::move(waiter));
      return;
    }
  }
  // Freed between the fast path and here (the caller owns it now), or given up before it
  // was queued. Never resume inline from the initiation, the coroutine is still
  // suspending.
  resume(std::move(waiter), granted);
}

void AsyncLock::release(bool shared) noexcept {
  std::deque<Waiter> next;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (shared) {
      --readers_;
    } else {
      locked_ = false;
    }
    grant_front(next);
  }
  // Resumed on their own executors, never inside the releasing task.
  for (Waiter& waiter : next) resume(std::move(waiter), true);
}

void AsyncLock::give_up(std::uint64_t ticket) noexcept {
  std::optional<Waiter> leaving;
  std::deque<Waiter> next;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->ticket != ticket) continue;
      leaving.emplace(std::move(*it));
      queue_.erase(it);
      break;
    }
    if (!leaving) return;  // granted already
    // Readers queued behind a writer that left may join the readers holding it.
    grant_front(next);
  }
  resume(std::move(*leaving), false);
  for (Waiter& waiter : next) resume(std::move(waiter), true);
}

void AsyncLock::resume(Waiter waiter, bool granted) {
  auto executor = waiter.executor;
  asio::post(executor, [resume = std::move(waiter.resume), granted] { (*resume)(granted); });
}

}  // namespace fw::runtime
