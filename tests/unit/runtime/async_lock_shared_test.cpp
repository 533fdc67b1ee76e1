// Shared holders of the async lock: readers pass side by side, writers still come in
// arrival order and exclude everyone.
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
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Suspends only the calling coroutine, on a timer bound to its own executor, so other tasks on the
// same io_context keep running. The ordering test stages its arrivals and hold times with it.
asio::awaitable<void> pause(std::chrono::milliseconds d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  co_await t.async_wait(asio::use_awaitable);
}

// Takes two shared holds in a row from one coroutine without releasing the first. The second can
// only be granted while the first is still held.
TEST(AsyncLockShared, ReadersShareWithoutWaitingForOneAnother) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  bool both = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto first = co_await lock.lock_shared();
        auto second = co_await lock.lock_shared();  // an exclusive lock would never come
        both = first.owns_lock() && second.owns_lock();
      },
      asio::detached);
  io.run();
  EXPECT_TRUE(both);
}

// Timeline in ms. Reader 1 holds from 0 to 30, and writer 1 queues at 5. Readers 2 and 3 queue
// behind writer 1 at 10 and 15, and writer 2 queues at 20. At 30 writer 1 enters and holds until
// 50. At 50 readers 2 and 3 enter together and hold until 70. Writer 2 then holds from 70 to 75.
TEST(AsyncLockShared, ReadersNeverOvertakeAWaitingWriter) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  std::vector<std::string> order;
  // The parameters are captured by value because this outer lambda returns before io.run() starts
  // any coroutine.
  const auto task = [&](std::string name, bool shared, std::chrono::milliseconds start,
                        std::chrono::milliseconds hold) {
    asio::co_spawn(
        io,
        [&, name, shared, start, hold]() -> asio::awaitable<void> {
          co_await pause(start);
          // Starts empty and is move-assigned from whichever request is made. It is held to the
          // end of the coroutine, so "out" is recorded while the lock is still held.
          fw::runtime::AsyncLock::Guard guard;
          if (shared) {
            guard = co_await lock.lock_shared();
          } else {
            guard = co_await lock.lock();
          }
          order.push_back(name + " in");
          co_await pause(hold);
          order.push_back(name + " out");
        },
        asio::detached);
  };
  task("reader 1", true, 0ms, 30ms);
  task("writer 1", false, 5ms, 20ms);  // waits for reader 1
  task("reader 2", true, 10ms, 20ms);  // behind writer 1, though only a reader holds
  task("reader 3", true, 15ms, 20ms);  // granted together with reader 2
  task("writer 2", false, 20ms, 5ms);  // waits for readers 2 and 3
  io.run();

  // Both readers are "in" before either is "out". This shows they shared the lock.
  const std::vector<std::string> expected = {
      "reader 1 in", "reader 1 out", "writer 1 in",  "writer 1 out", "reader 2 in",
      "reader 3 in", "reader 2 out", "reader 3 out", "writer 2 in",  "writer 2 out"};
  EXPECT_EQ(order, expected);
}

// Runs 24 tasks on separate strands of a 6-thread pool. A round is a write when (t + r) % 3 == 0
// and a read otherwise.
TEST(AsyncLockShared, WritersExcludeReadersUnderContention) {
  asio::thread_pool pool(6);
  fw::runtime::AsyncMutex<long> value(0);
  std::atomic<int> readers{0}, writers{0};
  std::atomic<bool> overlap{false};

  constexpr int TASKS = 24;
  constexpr int ROUNDS = 100;
  std::vector<std::future<void>> done;
  for (int t = 0; t < TASKS; ++t) {
    done.push_back(asio::co_spawn(
        asio::make_strand(pool),
        [&, t]() -> asio::awaitable<void> {
          for (int r = 0; r < ROUNDS; ++r) {
            if ((t + r) % 3 == 0) {
              auto v = co_await value.lock();
              // fetch_add returns the count from before, so a nonzero value means another writer
              // is inside. Any reader count also counts as an overlap.
              if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
              const long seen = *v;
              // Yielding between the read and the write gives a concurrent writer a window.
              // Without the lock, updates would be lost and the final value would fall short.
              co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
              *v = seen + 1;
              writers.fetch_sub(1);
            } else {
              auto v = co_await value.lock_shared();
              // The reader counts itself before it checks for writers. A writer entering at the
              // same moment then sees the reader, or the reader sees the writer.
              readers.fetch_add(1);
              if (writers.load() != 0) overlap = true;
              co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
              readers.fetch_sub(1);
            }
          }
        },
        asio::use_future));
  }
  // get() waits for each task and rethrows anything a coroutine threw.
  for (auto& f : done) f.get();

  EXPECT_FALSE(overlap);
  long writes = 0;
  for (int t = 0; t < TASKS; ++t)
    for (int r = 0; r < ROUNDS; ++r) writes += (t + r) % 3 == 0;
  // For each t, the write rounds number 34 when t % 3 == 0 and 33 otherwise. With 8 tasks of each
  // residue, that is 8·34 + 16·33 = 800 writes.
  auto final_value =
      asio::co_spawn(
          pool, [&]() -> asio::awaitable<long> { co_return *co_await value.lock_shared(); },
          asio::use_future)
          .get();
  EXPECT_EQ(final_value, writes);
}

}  // namespace
