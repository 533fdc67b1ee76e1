// An export whose client goes away stops reading at once and closes its database
// connection, so the requests behind it do not wait for the rest of the table; a server
// stopped while an export waits on its client does not wait for the client either.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "api_server.hpp"
#include "http_client.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* ABORT_DB = "fw_api_export_abort";

// Wide rows, so the server sends each as it comes: 100 a second once `slow_switch` holds a
// row (empty during the catalog load, whose row count reads the view too). A whole export
// (of the 100,000 rows asked for) would take a quarter of an hour, so only a read that never stops reaches the deadlines.
constexpr const char* SETUP = R"sql(
  CREATE TABLE slow_switch (on_ bool);
  CREATE VIEW trickle AS
    SELECT g, repeat('x', 20000) AS filler FROM generate_series(1, 100000) g
    WHERE NOT EXISTS (SELECT 1 FROM slow_switch) OR pg_sleep(0.01) IS NOT NULL;
)sql";

// Backends of the test database: the export's connection.
int backends() { return backends_of(ABORT_DB); }

// Generous: only an export that goes on reading after its client left takes this long.
constexpr auto DEADLINE = 60s;

bool wait_for_backends(int wanted, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (backends() == wanted) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Asks for the view's export on `client` and reads until the file is on its way: its first
// rows have arrived.
void start_export(boost::asio::ip::tcp::socket& client, std::uint16_t port) {
  client.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::asio::write(
      client,
      boost::asio::buffer(std::string(
          "GET /api/table/public/trickle/export/csv?limit=100000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
  std::string got;
  while (got.find("\n1,") == std::string::npos) {
    char buffer[65536];
    boost::system::error_code ec;
    const std::size_t n = client.read_some(boost::asio::buffer(buffer), ec);
    ASSERT_FALSE(ec) << "the export ended before its rows came";
    got.append(buffer, n);
  }
  ASSERT_TRUE(got.starts_with("HTTP/1.1 200 OK\r\n")) << got.substr(0, 200);
}

TEST(ExportAbort, ClientGoneEndsTheReadAndFreesItsConnection) {
  FW_REQUIRE_DB();
  ScratchDatabase db(ABORT_DB, SETUP);
  ApiServer server(test_config(ABORT_DB));
  admin_sql("INSERT INTO slow_switch VALUES (true)", ABORT_DB);
  ASSERT_TRUE(wait_for_backends(0, DEADLINE));

  for (int attempt = 0; attempt < 3; ++attempt) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket client(io);
    start_export(client, server.port());
    ASSERT_FALSE(HasFatalFailure()) << "attempt " << attempt;

    client.close();
    EXPECT_TRUE(wait_for_backends(0, DEADLINE))
        << "the export's connection outlived its client, attempt " << attempt;

    // The app lock is free again: the next request is answered.
    auto next = std::async(std::launch::async, [&] {
      return http_post_json(server.port(), "/api/query", R"({"sql":"select 1 as one"})");
    });
    ASSERT_EQ(next.wait_for(DEADLINE), std::future_status::ready) << "attempt " << attempt;
    EXPECT_EQ(next.get().body, R"({"results":[{"columns":["one"],"rows":[["1"]]}]})");
  }
}

// A server stopped while an export waits for its client to take the file stops at once:
// the file goes with the stopped connection, and the read waiting for room in it is woken.
TEST(ExportAbort, AServerStoppedMidTransferDoesNotWaitForTheClient) {
  FW_REQUIRE_DB();
  ScratchDatabase db(ABORT_DB, SETUP);
  auto server = std::make_unique<ApiServer>(test_config(ABORT_DB));
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket client(io);
  // Two gigabytes, as fast as the server reads them: the client takes the first rows and
  // then nothing, so the read soon waits for room.
  start_export(client, server->port());
  if (HasFatalFailure()) return;

  // On a thread of its own, so that a stop that never ends fails the test rather than
  // hanging it (the thread is then left behind).
  std::promise<void> stopped;
  std::future<void> done = stopped.get_future();
  std::thread([server = std::move(server), stopped = std::move(stopped)]() mutable {
    server.reset();
    stopped.set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(20s), std::future_status::ready)
      << "stopping the server waited for the export's client";
}

}  // namespace
}  // namespace fw::test
