#include "platform/runtime/async_lock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace runtime {

AsyncLock::Guard& AsyncLock::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    lock_ = std::exchange(other.lock_, nullptr);
    shared_ = other.shared_;
  }
  return *this;
}

void AsyncLock::Guard::unlock() noexcept {
  if (auto* lock = std::exchange(lock_, nullptr)) lock->release(shared_);
}

asio::awaitable<AsyncLock::Guard> AsyncLock::lock() {
  // The uncontended case returns without a trip through the executor.
  if (!try_acquire(false)) co_await async_acquire(false, asio::use_awaitable);
  co_return Guard(this, false);
}

asio::awaitable<AsyncLock::Guard> AsyncLock::lock_shared() {
  if (!try_acquire(true)) co_await async_acquire(true, asio::use_awaitable);
  co_return Guard(this, true);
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

void AsyncLock::enqueue(Waiter waiter) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!grant_now(waiter.shared)) {
      queue_.push_back(std::move(waiter));
      return;
    }
  }
  // Freed between the fast path and here: the caller owns it now. Never resume
  // inline from the initiation, the coroutine is still suspending.
  resume(std::move(waiter));
}

void AsyncLock::release(bool shared) noexcept {
  std::deque<Waiter> next;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (shared) {
      // The last reader passes the lock to the writer that waits for it.
      if (--readers_ > 0 || queue_.empty()) return;
    } else {
      locked_ = false;
      if (queue_.empty()) return;
    }
    // The lock passes to the oldest waiter, and with a reader to every reader queued
    // right behind it.
    if (!queue_.front().shared) {
      locked_ = true;
      next.push_back(std::move(queue_.front()));
      queue_.pop_front();
    } else {
      while (!queue_.empty() && queue_.front().shared) {
        ++readers_;
        next.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
  }
  // Resumed on their own executors, never inside the releasing task.
  for (Waiter& waiter : next) resume(std::move(waiter));
}

void AsyncLock::resume(Waiter waiter) {
  auto executor = waiter.executor;
  asio::post(executor, [resume = std::move(waiter.resume)] { (*resume)(); });
}

}  // namespace runtime
