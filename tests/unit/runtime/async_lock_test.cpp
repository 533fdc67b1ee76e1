#include "platform/runtime/async_lock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Waits (really waits, on a thread) until `n` tasks queue behind the holder.
void wait_for_waiters(const fw::runtime::AsyncLock& lock, std::size_t n) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (lock.waiters() < n && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(lock.waiters(), n);
}

asio::awaitable<void> pause(std::chrono::milliseconds d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  co_await t.async_wait(asio::use_awaitable);
}

TEST(AsyncLock, GrantsWaitersFromSeveralThreadsInTheOrderTheyAsked) {
  asio::thread_pool pool(4);
  fw::runtime::AsyncLock lock;
  std::mutex order_mutex;
  std::vector<int> order;

  // The first holder keeps the lock until every waiter has queued.
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> held;
  asio::co_spawn(
      asio::make_strand(pool),
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        held.set_value();
        while (released.wait_for(0s) != std::future_status::ready) co_await pause(1ms);
      },
      asio::detached);
  held.get_future().wait();

  constexpr int WAITERS = 12;
  std::vector<std::future<void>> done;
  for (int i = 0; i < WAITERS; ++i) {
    // Each on its own strand, so they resume on whichever pool thread is free.
    done.push_back(asio::co_spawn(
        asio::make_strand(pool),
        [&, i]() -> asio::awaitable<void> {
          auto guard = co_await lock.lock();
          {
            std::lock_guard<std::mutex> hold(order_mutex);
            order.push_back(i);
          }
          // Held across a suspension: nobody else may get in meanwhile.
          co_await pause(2ms);
        },
        asio::use_future));
    wait_for_waiters(lock, static_cast<std::size_t>(i + 1));
  }
  release.set_value();
  for (auto& f : done) f.get();

  std::vector<int> expected(WAITERS);
  for (int i = 0; i < WAITERS; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(lock.waiters(), 0u);
}

TEST(AsyncLock, ARelockingHolderQueuesBehindEarlierWaiters) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  std::vector<std::string> order;

  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        order.push_back("first");
        co_await pause(5ms);  // lets the other task queue
        guard.unlock();
        auto again = co_await lock.lock();
        order.push_back("first again");
      },
      asio::detached);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        order.push_back("second");
        co_await pause(1ms);
      },
      asio::detached);
  io.run();

  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first again"}));
}

TEST(AsyncLock, KeepsMutualExclusionUnderContention) {
  asio::thread_pool pool(6);
  fw::runtime::AsyncMutex<long> counter(0);
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};

  constexpr int TASKS = 24;
  constexpr int ROUNDS = 100;
  std::vector<std::future<void>> done;
  for (int t = 0; t < TASKS; ++t) {
    done.push_back(asio::co_spawn(
        asio::make_strand(pool),
        [&]() -> asio::awaitable<void> {
          for (int r = 0; r < ROUNDS; ++r) {
            auto value = co_await counter.lock();
            if (inside.fetch_add(1) != 0) overlap = true;
            long seen = *value;
            // Yield while holding it: a plain increment would hide a race.
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            *value = seen + 1;
            inside.fetch_sub(1);
          }
        },
        asio::use_future));
  }
  for (auto& f : done) f.get();

  EXPECT_FALSE(overlap);
  auto value = asio::co_spawn(
                   pool, [&]() -> asio::awaitable<long> { co_return *co_await counter.lock(); },
                   asio::use_future)
                   .get();
  EXPECT_EQ(value, TASKS * ROUNDS);
}

// Lets the other tasks of a one-thread io_context run until `done` holds (or a deadline
// only a hang reaches).
template <class Condition>
asio::awaitable<void> yield_until(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

TEST(AsyncLock, AMovedGuardReleasesOnce) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  bool outer_held = false;
  bool second_entered = false;
  int entered = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        fw::runtime::AsyncLock::Guard outer;
        {
          auto inner = co_await lock.lock();
          outer = std::move(inner);
        }  // the moved-from guard must not release
        EXPECT_TRUE(outer.owns_lock());
        outer_held = true;
        // Held until the other task queues for it (or, were the lock free, gets in).
        co_await yield_until([&] { return lock.waiters() == 1 || second_entered; });
        EXPECT_EQ(lock.waiters(), 1u);
        outer_held = false;
        ++entered;
      },
      asio::detached);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await yield_until([&] { return outer_held; });
        auto guard = co_await lock.lock();
        second_entered = true;
        EXPECT_FALSE(outer_held);  // only after the outer guard ended
        EXPECT_EQ(entered, 1);
        ++entered;
      },
      asio::detached);
  io.run();
  EXPECT_EQ(entered, 2);
  EXPECT_EQ(lock.waiters(), 0u);
}

}  // namespace
