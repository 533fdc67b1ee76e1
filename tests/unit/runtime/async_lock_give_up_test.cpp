// A waiter that gives up leaves the queue at once, without the lock, and those behind it
// move up; a stop that comes too late changes nothing.
#include "platform/runtime/async_lock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Lets the other tasks of a one-thread io_context run until `done` holds (or a deadline
// only a hang reaches).
template <class Condition>
asio::awaitable<void> yield_until(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline)
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

// What became of one waiter.
struct Outcome {
  bool done = false;
  bool granted = false;
  bool released = false;
};

// Queues for the lock (shared or not) with `stop`, records the outcome, and holds what it
// got until `let_go`.
void wait(asio::io_context& io, fw::runtime::AsyncLock& lock, bool shared, std::stop_token stop,
          Outcome& outcome, const bool& let_go) {
  asio::co_spawn(
      io,
      [&, shared, stop]() -> asio::awaitable<void> {
        // (An if rather than ?: : GCC 12 miscompiles co_await inside a conditional.)
        fw::runtime::AsyncLock::Guard guard;
        if (shared)
          guard = co_await lock.lock_shared(stop);
        else
          guard = co_await lock.lock(stop);
        outcome.done = true;
        outcome.granted = guard.owns_lock();
        co_await yield_until([&] { return let_go; });
        outcome.released = true;
      },
      asio::detached);
}

TEST(AsyncLockGiveUp, AStoppedWaiterLeavesTheQueueAndTheNextGetsTheLock) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  std::stop_source first_leaves;
  Outcome holder, first, second;
  bool let_go = false;
  std::vector<std::string> seen;

  wait(io, lock, false, {}, holder, let_go);
  wait(io, lock, false, first_leaves.get_token(), first, let_go);
  wait(io, lock, false, {}, second, let_go);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await yield_until([&] { return lock.waiters() == 2; });
        first_leaves.request_stop();
        co_await yield_until([&] { return first.done; });
        // Out of the queue while the holder still holds it.
        seen.push_back("waiters " + std::to_string(lock.waiters()));
        let_go = true;
      },
      asio::detached);
  io.run();

  EXPECT_EQ(seen, std::vector<std::string>{"waiters 1"});
  EXPECT_TRUE(holder.granted);
  EXPECT_TRUE(first.done);
  EXPECT_FALSE(first.granted);
  EXPECT_TRUE(second.granted);
  EXPECT_EQ(lock.waiters(), 0u);
}

TEST(AsyncLockGiveUp, ReadersBehindAWriterThatLeavesJoinTheReaders) {
  asio::io_context io;
  fw::runtime::AsyncLock lock;
  std::stop_source writer_leaves;
  Outcome reading, writer, reader;
  bool let_go = false;
  bool joined_while_held = false;

  wait(io, lock, true, {}, reading, let_go);
  wait(io, lock, false, writer_leaves.get_token(), writer, let_go);
  wait(io, lock, true, {}, reader, let_go);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await yield_until([&] { return lock.waiters() == 2; });
        writer_leaves.request_stop();
        co_await yield_until([&] { return reader.done; });
        joined_while_held = reader.granted && !reading.released;
        let_go = true;
      },
      asio::detached);
  io.run();

  EXPECT_FALSE(writer.granted);
  EXPECT_TRUE(joined_while_held) << "the reader waited for a writer that had left";
}

TEST(AsyncLockGiveUp, AStopBeforeOrAfterTheWaitDecidesAtOnce) {
  struct Case {
    const char* name;
    bool stop_first;
    bool granted;
  };
  // Stopped before it asks: it gets nothing even from a free lock. Stopped once it holds
  // the lock: it keeps it.
  for (const Case& c : {Case{"stopped before", true, false}, Case{"stopped after", false, true}}) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    fw::runtime::AsyncLock lock;
    std::stop_source leave;
    if (c.stop_first) leave.request_stop();
    bool granted = !c.granted;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto guard = co_await lock.lock(leave.get_token());
          leave.request_stop();
          granted = guard.owns_lock();
        },
        asio::detached);
    io.run();
    EXPECT_EQ(granted, c.granted);
  }
}

TEST(AsyncLockGiveUp, StopsRacingTheReleasesLoseNoWaiter) {
  // Stops come from another thread while the lock passes from waiter to waiter: each
  // waiter ends, with the lock or without, and the lock ends free.
  asio::thread_pool pool(4);
  fw::runtime::AsyncLock lock;
  constexpr int WAITERS = 200;
  std::vector<std::stop_source> leaves(WAITERS);
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::future<void>> done;
  for (int i = 0; i < WAITERS; ++i) {
    done.push_back(asio::co_spawn(
        asio::make_strand(pool),
        [&, i]() -> asio::awaitable<void> {
          auto guard = co_await lock.lock(leaves[i].get_token());
          if (!guard.owns_lock()) co_return;
          if (inside.fetch_add(1) != 0) overlap = true;
          co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
          inside.fetch_sub(1);
        },
        asio::use_future));
  }
  for (int i = 0; i < WAITERS; i += 2) leaves[i].request_stop();
  for (auto& f : done) ASSERT_EQ(f.wait_for(20s), std::future_status::ready) << "a waiter hung";
  EXPECT_FALSE(overlap);
  EXPECT_EQ(lock.waiters(), 0u);
  auto free_again = asio::co_spawn(
      pool, [&]() -> asio::awaitable<bool> { co_return (co_await lock.lock()).owns_lock(); },
      asio::use_future);
  ASSERT_EQ(free_again.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(free_again.get());
}

}  // namespace
