#pragma once

// An asynchronous mutex for Asio coroutines: a waiter suspends instead of blocking
// its thread, may hold the lock across other awaits, and waiters are granted the
// lock strictly in the order in which they asked (ownership is handed straight to
// the next waiter on release, so a newcomer never overtakes the queue).
//
// A waiter may give up its place: a wait given a stop token ends, without the lock,
// once a stop is requested, and the waiters behind it move up.
//
// Readers may share it: a shared request is granted at once, on the caller's own
// thread, while no one holds the lock exclusively and no one waits; otherwise it
// queues in arrival order like any other. Readers thus never wait for one another,
// and never overtake a writer that asked before them.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace fw::runtime {

class AsyncLock {
 public:
  // Releases the lock when destroyed (or on `unlock`). Move-only.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept
        : lock_(std::exchange(other.lock_, nullptr)),
          shared_(other.shared_),
          waited_(other.waited_) {}
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { unlock(); }

    void unlock() noexcept;
    bool owns_lock() const noexcept { return lock_ != nullptr; }
    // Whether it was granted only after others had held it: the holder may have been
    // left alone meanwhile.
    bool waited() const noexcept { return waited_; }

   private:
    friend class AsyncLock;
    Guard(AsyncLock* lock, bool shared, bool waited)
        : lock_(lock), shared_(shared), waited_(waited) {}
    AsyncLock* lock_ = nullptr;
    bool shared_ = false;
    bool waited_ = false;
  };

  AsyncLock() = default;
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // `auto guard = co_await lock.lock();` The coroutine resumes on its own executor.
  // The lock must outlive every guard and waiter.
  boost::asio::awaitable<Guard> lock();
  // The same for a holder that only reads what the lock guards.
  boost::asio::awaitable<Guard> lock_shared();
  // Waits until granted or until `stop` is requested, whichever comes first; the guard
  // then owns nothing. A stop already requested gives up before anything else.
  boost::asio::awaitable<Guard> lock(std::stop_token stop);
  boost::asio::awaitable<Guard> lock_shared(std::stop_token stop);

  // Number of tasks queued behind the holder (for diagnostics and tests).
  std::size_t waiters() const;

 private:
  // The completion of a suspended task, type-erased and move-only.
  // Its argument tells whether the lock was granted.
  struct Resume {
    virtual ~Resume() = default;
    virtual void operator()(bool granted) = 0;
  };
  template <typename Handler>
  struct ResumeWith final : Resume {
    explicit ResumeWith(Handler h) : handler(std::move(h)) {}
    void operator()(bool granted) override { std::move(handler)(granted); }
    Handler handler;
  };
  // A suspended task: its completion and the executor it resumes on.
  struct Waiter {
    boost::asio::any_io_executor executor;
    std::unique_ptr<Resume> resume;
    bool shared = false;
    std::uint64_t ticket = 0;  // names it to `give_up`
    std::stop_token stop;
  };

  // Completes with true once the caller owns the lock, with false once it gave up;
  // queues it when someone holds it.
  template <typename Token>
  auto async_acquire(bool shared, std::uint64_t ticket, std::stop_token stop, Token&& token) {
    return boost::asio::async_initiate<Token, void(bool)>(
        [this, shared, ticket, stop = std::move(stop)](auto handler) mutable {
          boost::asio::any_io_executor executor = boost::asio::get_associated_executor(handler);
          using H = decltype(handler);
          enqueue(Waiter{std::move(executor), std::make_unique<ResumeWith<H>>(std::move(handler)),
                         shared, ticket, std::move(stop)});
        },
        token);
  }

  boost::asio::awaitable<Guard> acquire(bool shared, std::stop_token stop);
  static void resume(Waiter waiter, bool granted);
  // Whether a request of this kind may take the lock now; takes it if so. Callers
  // hold mutex_.
  bool grant_now(bool shared);
  // Moves the waiters at the front that may hold the lock now into `granted`, taking it
  // for them. Callers hold mutex_.
  void grant_front(std::deque<Waiter>& granted);
  bool try_acquire(bool shared);
  void enqueue(Waiter waiter);
  void release(bool shared) noexcept;
  void give_up(std::uint64_t ticket) noexcept;

  mutable std::mutex mutex_;
  bool locked_ = false;      // held exclusively
  std::size_t readers_ = 0;  // shared holders
  std::deque<Waiter> queue_;
  std::uint64_t tickets_ = 0;
};

// A value guarded by an AsyncLock: `auto app = co_await state.lock(); app->...`.
template <typename T>
class AsyncMutex {
 public:
  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    void unlock() noexcept { guard_.unlock(); }
    bool waited() const noexcept { return guard_.waited(); }

   private:
    friend class AsyncMutex;
    Guard(AsyncLock::Guard guard, T* value) : guard_(std::move(guard)), value_(value) {}
    AsyncLock::Guard guard_;
    T* value_;
  };
  // A shared holder's view: read only.
  class SharedGuard {
   public:
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    void unlock() noexcept { guard_.unlock(); }
    bool waited() const noexcept { return guard_.waited(); }

   private:
    friend class AsyncMutex;
    SharedGuard(AsyncLock::Guard guard, const T* value) : guard_(std::move(guard)), value_(value) {}
    AsyncLock::Guard guard_;
    const T* value_;
  };

  template <typename... Args>
  explicit AsyncMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

  boost::asio::awaitable<Guard> lock() { co_return Guard(co_await lock_.lock(), &value_); }
  boost::asio::awaitable<SharedGuard> lock_shared() {
    co_return SharedGuard(co_await lock_.lock_shared(), &value_);
  }
  // Nothing once `stop` was requested before the lock was granted.
  boost::asio::awaitable<std::optional<Guard>> lock(std::stop_token stop) {
    AsyncLock::Guard guard = co_await lock_.lock(std::move(stop));
    if (!guard.owns_lock()) co_return std::nullopt;
    co_return Guard(std::move(guard), &value_);
  }
  boost::asio::awaitable<std::optional<SharedGuard>> lock_shared(std::stop_token stop) {
    AsyncLock::Guard guard = co_await lock_.lock_shared(std::move(stop));
    if (!guard.owns_lock()) co_return std::nullopt;
    co_return SharedGuard(std::move(guard), &value_);
  }
  std::size_t waiters() const { return lock_.waiters(); }

 private:
  AsyncLock lock_;
  T value_;
};

}  // namespace fw::runtime
