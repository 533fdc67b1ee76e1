#include "platform/runtime/async_lock.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace runtime {

AsyncLock::Guard& AsyncLock::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        unlock();
        lock_ = std::exchange(other.lock_, nullptr);
    }
    return *this;
}

void AsyncLock::Guard::unlock() noexcept {
    if (auto* lock = std::exchange(lock_, nullptr)) lock->release();
}

asio::awaitable<AsyncLock::Guard> AsyncLock::lock() {
    // The uncontended case returns without a trip through the executor.
    if (!try_acquire()) co_await async_acquire(asio::use_awaitable);
    co_return Guard(this);
}

std::size_t AsyncLock::waiters() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return queue_.size();
}

bool AsyncLock::try_acquire() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (locked_) return false;
    locked_ = true;
    return true;
}

void AsyncLock::enqueue(Waiter waiter) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (locked_) {
            queue_.push_back(std::move(waiter));
            return;
        }
        locked_ = true;
    }
    // Freed between the fast path and here: the caller owns it now. Never resume
    // inline from the initiation, the coroutine is still suspending.
    resume(std::move(waiter));
}

void AsyncLock::release() noexcept {
    Waiter next;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (queue_.empty()) {
            locked_ = false;
            return;
        }
        // The lock stays taken and passes to the oldest waiter.
        next = std::move(queue_.front());
        queue_.pop_front();
    }
    // Resumed on its own executor, never inside the releasing task.
    resume(std::move(next));
}

void AsyncLock::resume(Waiter waiter) {
    auto executor = waiter.executor;
    asio::post(executor, [resume = std::move(waiter.resume)] { (*resume)(); });
}

}  // namespace runtime
