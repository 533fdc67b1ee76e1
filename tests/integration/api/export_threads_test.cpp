// Exports take threads of their own and give them back when their clients go: more slow
// exports than there are threads, whose clients leave mid-transfer, leave no backend
// behind and every thread free; while twenty exports run, the catalog and the query
// routes answer as if none did. Run against the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "paced_download.hpp"
#include "platform/runtime/runtime.hpp"
#include "test_db.hpp"
#include "web_program.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Pace = PacedDownload::Pace;

constexpr const char* DB = "fw_api_export_threads";

// About 40 MB of CSV: far more than the pieces waiting to be sent and the sockets' buffers
// hold, so an export to a slow client waits for it most of the time.
constexpr const char* SETUP = R"sql(
  CREATE TABLE big AS SELECT g AS id, repeat('x', 90) AS filler
    FROM generate_series(1, 400000) g;
)sql";
constexpr const char* BIG = "/api/table/public/big/export/csv?limit=100000000";

// The program reads exports on as many threads as the machine has cores.
unsigned export_threads() { return fw::runtime::cores(); }

// Long enough for the slowest machine to start and stop a read; far shorter than an
// export that waits on its client, which never ends while the client stays.
constexpr auto STARTED = 60s;
constexpr auto FREED = 5s;  // the goal is a second

class ExportThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    FW_REQUIRE_DB();
    db_.emplace(DB, SETUP);
    program_.emplace(WebProgramOptions{.database = DB});
  }
  void TearDown() override {
    downloads_.clear();
    program_.reset();
    db_.reset();
  }
  std::uint16_t port() const { return program_->port(); }

  void start(std::size_t n, Pace pace) {
    for (std::size_t i = 0; i < n; ++i)
      downloads_.push_back(std::make_unique<PacedDownload>(port(), BIG, pace));
  }
  std::size_t with_body() const {
    return static_cast<std::size_t>(std::count_if(downloads_.begin(), downloads_.end(),
                                                  [&](const auto& d) { return d->has_body(); }));
  }
  void leave_all() {
    for (auto& d : downloads_) d->leave();
    downloads_.clear();
  }

  std::optional<ScratchDatabase> db_;
  std::optional<WebProgram> program_;
  std::vector<std::unique_ptr<PacedDownload>> downloads_;
};

TEST_F(ExportThreads, SlowClientsThatLeaveMidTransferFreeEveryThreadAndBackend) {
  const std::size_t threads = export_threads();
  // More exports than threads: the ones past the threads wait for one, and leave waiting.
  const std::size_t count = std::max<std::size_t>(8, threads + 2);
  start(count, Pace::slow);
  ASSERT_TRUE(eventually([&] { return with_body() >= threads; }, STARTED))
      << with_body() << " of " << threads << " threads started an export";
  // Mid-transfer: a couple of seconds in, the buffers on the way are full and each read
  // waits for its client to take a piece.
  ASSERT_TRUE(eventually(
      [&] {
        return std::all_of(downloads_.begin(), downloads_.end(), [](const auto& d) {
          return !d->has_body() || d->body_bytes() >= 2u << 20;
        });
      },
      STARTED));
  ASSERT_GE(backends_of(DB, true), 1);

  leave_all();
  const auto left = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([] { return backends_of(DB) == 0; }, FREED))
      << backends_of(DB) << " connections (" << backends_of(DB, true)
      << " reading) outlived their clients";
  std::printf(
      "%zu exports on %zu threads: no backend %.0f ms after their clients left\n", count, threads,
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - left).count());
  const auto info = timed_request(port(), "GET", "/api/info", "", FREED);
  ASSERT_TRUE(info.has_value()) << "the server stopped answering";
  EXPECT_EQ(info->status, 200u);

  // Every thread is free again: as many exports as threads all start.
  start(threads, Pace::slow);
  EXPECT_TRUE(eventually([&] { return with_body() == threads; }, STARTED))
      << "only " << with_body() << " of " << threads << " threads were free";
  leave_all();
  EXPECT_TRUE(eventually([] { return backends_of(DB) == 0; }, FREED));
}

TEST_F(ExportThreads, CatalogAndQueriesAnswerWhileTwentyExportsRun) {
  const std::size_t threads = export_threads();
  // Enough slow clients to keep every export thread, so the rest wait for one.
  const std::size_t slow = threads + 2;
  const std::size_t fast = std::max<std::size_t>(20, slow + 4) - slow;
  start(slow, Pace::slow);
  start(fast, Pace::fast);

  // Goals 0.1 s and 1 s; the limits leave room for a loaded machine, and a request that
  // waits behind the exports waits for as long as a slow client takes.
  constexpr auto INFO_LIMIT = 1000ms;
  constexpr auto QUERY_LIMIT = 3000ms;
  std::vector<double> info_ms, query_ms;
  auto ask = [&] {
    const auto info = timed_request(port(), "GET", "/api/info", "", INFO_LIMIT);
    ASSERT_TRUE(info.has_value()) << "/api/info got no answer within " << INFO_LIMIT.count()
                                  << " ms while exports ran";
    EXPECT_EQ(info->status, 200u);
    info_ms.push_back(std::chrono::duration<double, std::milli>(info->took).count());
    const auto query =
        timed_request(port(), "POST", "/api/query", R"({"sql":"select 1 as one"})", QUERY_LIMIT);
    ASSERT_TRUE(query.has_value())
        << "select 1 got no answer within " << QUERY_LIMIT.count() << " ms while exports ran";
    EXPECT_EQ(query->body, R"({"results":[{"columns":["one"],"rows":[["1"]]}]})");
    query_ms.push_back(std::chrono::duration<double, std::milli>(query->took).count());
  };

  // While the exports start and the fast ones run...
  for (int i = 0; i < 10 && !HasFatalFailure(); ++i) ask();
  // ...and once every export thread waits on a slow client and the others wait for one.
  ASSERT_TRUE(eventually(
      [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < slow; ++i) n += downloads_[i]->has_body();
        return n >= threads;
      },
      STARTED));
  for (int i = 0; i < 10 && !HasFatalFailure(); ++i) ask();
  if (HasFatalFailure()) return;

  std::size_t files = 0;
  for (const auto& d : downloads_) {
    EXPECT_FALSE(d->failed());
    files += d->files();
  }
  std::sort(info_ms.begin(), info_ms.end());
  std::sort(query_ms.begin(), query_ms.end());
  RecordProperty("info_ms_median", std::to_string(info_ms[info_ms.size() / 2]));
  RecordProperty("info_ms_max", std::to_string(info_ms.back()));
  RecordProperty("query_ms_median", std::to_string(query_ms[query_ms.size() / 2]));
  RecordProperty("query_ms_max", std::to_string(query_ms.back()));
  std::printf(
      "with %zu slow and %zu fast exports (%zu files whole): /api/info %.1f ms median, "
      "%.1f max; select 1 %.1f ms median, %.1f max\n",
      slow, fast, files, info_ms[info_ms.size() / 2], info_ms.back(), query_ms[query_ms.size() / 2],
      query_ms.back());
}

}  // namespace
}  // namespace fw::test
