// The hand-over of an export's pieces: whichever side goes, the other is woken, wherever
// it waits.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "api/export_pieces.hpp"
#include "app/app_error.hpp"

namespace fw::api {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(FilePieces, CloseWakesAReaderWaitingForRoom) {
  // Shared with the reader, which a fault leaves waiting past the test.
  auto pieces = std::make_shared<FilePieces>();
  // Filling the hand-over to WAITING pieces makes the next put block.
  for (std::size_t i = 0; i < FilePieces::WAITING; ++i) ASSERT_TRUE(pieces->put("piece"));
  auto returned = std::make_shared<std::promise<bool>>();
  auto put = returned->get_future();
  // Detached, so a put that never returns cannot hang the test at a join; the shared pointers keep
  // pieces and promise alive for it.
  std::thread([pieces, returned] { returned->set_value(pieces->put("one too many")); }).detach();
  // No result within 100 ms is taken as the put blocking.
  ASSERT_EQ(put.wait_for(100ms), std::future_status::timeout) << "a full hand-over took a piece";
  pieces->close();
  ASSERT_EQ(put.wait_for(10s), std::future_status::ready) << "the put waits on";
  // The woken put reports false: its piece was refused.
  EXPECT_FALSE(put.get());
  EXPECT_FALSE(pieces->put("after")) << "a put after the close";
}

// The sender's side, run on an io_context of its own.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
  // use_future lets the test block on the coroutine's result; restart lets the same io_context run
  // again for the next call.
  auto done = asio::co_spawn(io, std::move(task), asio::use_future);
  io.run();
  io.restart();
  return done.get();
}

TEST(FilePieces, TheSenderGetsThePiecesThenTheEndOrTheFailure) {
  asio::io_context io;
  {
    FilePieces pieces;
    ASSERT_TRUE(pieces.put("a"));
    pieces.end("b");
    // Pieces come out in order, and the one given to end arrives with last set.
    EXPECT_EQ(run(io, pieces.next()).piece, "a");
    const FilePieces::Next last = run(io, pieces.next());
    EXPECT_EQ(last.piece, "b");
    EXPECT_TRUE(last.last);
  }
  {
    FilePieces pieces;
    ASSERT_TRUE(pieces.put("a"));
    pieces.fail(std::make_exception_ptr(std::runtime_error("read failed")));
    // A piece put before the failure is still delivered, without last; the failure is thrown by
    // the following next().
    EXPECT_FALSE(run(io, pieces.next()).last);
    EXPECT_THROW(run(io, pieces.next()), std::runtime_error);
  }
}

TEST(FilePieces, ASenderWaitingForAPieceIsWokenByEachOutcome) {
  struct Case {
    const char* name;
    void (*outcome)(FilePieces&);
    bool throws;
  };
  const Case cases[] = {
      {"piece", [](FilePieces& p) { p.put("a"); }, false},
      {"end", [](FilePieces& p) { p.end(""); }, false},
      {"failure", [](FilePieces& p) { p.fail(std::make_exception_ptr(AppError::message("x"))); },
       true},
      {"close", [](FilePieces& p) { p.close(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    // The work guard makes run_for wait out its time while the coroutine is suspended instead of
    // returning at once for lack of work.
    const auto work = asio::make_work_guard(io);
    FilePieces pieces;
    auto next = asio::co_spawn(io, pieces.next(), asio::use_future);
    // The sender waits before the outcome comes, from another thread.
    io.run_for(50ms);
    ASSERT_EQ(next.wait_for(0s), std::future_status::timeout);
    std::thread other([&] { c.outcome(pieces); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The io_context runs in 10 ms slices on this thread, so the coroutine can resume here once
    // the outcome wakes it; 10 s bounds a sender that is never woken.
    while (next.wait_for(0s) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
      io.run_for(10ms);
    other.join();
    ASSERT_EQ(next.wait_for(0s), std::future_status::ready) << "the sender waits on";
    // Failure and close both reach the sender as AppError; a piece or an end returns normally.
    if (c.throws) {
      EXPECT_THROW(next.get(), AppError);
    } else {
      EXPECT_NO_THROW(next.get());
    }
  }
}

}  // namespace
}  // namespace fw::api
