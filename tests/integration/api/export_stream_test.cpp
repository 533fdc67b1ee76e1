// An export whose read fails: before the first piece of the file has gone the reply is the
// error; after it the transfer ends without its last chunk (an HTTP/1.0 one is reset), so
// that no client can take the part it got for the whole file.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "api_server.hpp"
#include "http_client.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* STREAM_DB = "fw_api_export_stream";

// slow_rows: large rows, so the server sends each at once; the fifth waits 30 s once
// `slow_switch` holds a row (empty during the catalog load, whose row counts read the view
// too). breaks: rows past 20,000 fail their cast, megabytes into the file; the catalog's
// row count does not compute the cast. many: a file of many pieces.
constexpr const char* SETUP = R"sql(
  CREATE TABLE slow_switch (on_ bool);
  CREATE VIEW slow_rows AS
    SELECT g, repeat('x', 20000) AS filler FROM generate_series(1, 10) g
    WHERE CASE WHEN g < 5 OR NOT EXISTS (SELECT 1 FROM slow_switch) THEN true
               ELSE pg_sleep(30) IS NOT NULL END;
  CREATE VIEW breaks AS
    SELECT g, repeat('x', 200) AS pad, (CASE WHEN g < 20000 THEN '1' ELSE 'x' END)::int AS c
    FROM generate_series(1, 30000) g;
  CREATE VIEW many AS SELECT g, 'row ' || g AS label FROM generate_series(1, 200000) g;
)sql";

// Everything the server sends for one request, and how the connection ended.
struct RawReply {
  std::string bytes;
  boost::system::error_code end;
};

RawReply raw_get(std::uint16_t port, const std::string& target, const char* version = "1.1") {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::asio::write(socket, boost::asio::buffer("GET " + target + " HTTP/" + version +
                                                 "\r\nHost: 127.0.0.1\r\n"
                                                 "Connection: close\r\n\r\n"));
  RawReply reply;
  boost::asio::read(socket, boost::asio::dynamic_buffer(reply.bytes), reply.end);
  return reply;
}

class ExportStream : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (test_db() == nullptr) return;
    db_ = std::make_unique<ScratchDatabase>(STREAM_DB, SETUP);
    server_ = std::make_unique<ApiServer>(test_config(STREAM_DB));
  }
  static void TearDownTestSuite() {
    server_.reset();
    db_.reset();
  }
  void SetUp() override { FW_REQUIRE_DB(); }

  static std::unique_ptr<ScratchDatabase> db_;
  static std::unique_ptr<ApiServer> server_;
};

std::unique_ptr<ScratchDatabase> ExportStream::db_;
std::unique_ptr<ApiServer> ExportStream::server_;

TEST_F(ExportStream, LargeFileComesInChunksWhole) {
  const HttpReply reply = http_get(server_->port(), "/api/table/public/many/export/csv?limit=300000");
  ASSERT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("transfer-encoding"), "chunked");
  EXPECT_EQ(reply.header("content-length"), std::nullopt);
  EXPECT_EQ(reply.header("content-disposition"), "attachment; filename=\"public_many.csv\"");
  EXPECT_EQ(std::count(reply.body.begin(), reply.body.end(), '\n'), 200001);
  EXPECT_TRUE(reply.body.starts_with("g,label\n1,row 1\n"));
  EXPECT_TRUE(reply.body.ends_with("\n200000,row 200000\n"));
  // A small file still goes whole, with its length.
  const HttpReply small = http_get(server_->port(), "/api/table/public/many/export/csv?limit=3");
  EXPECT_EQ(small.header("content-length"), "32");
  EXPECT_EQ(small.body, "g,label\n1,row 1\n2,row 2\n3,row 3\n");
}

TEST_F(ExportStream, FailureAfterTheFirstPieceCutsTheTransferShort) {
  for (const char* format : {"csv", "json", "sql"}) {
    const std::string target = std::string("/api/table/public/breaks/export/") + format + "?limit=100000";
    const std::string got = raw_get(server_->port(), target).bytes;
    ASSERT_TRUE(got.starts_with("HTTP/1.1 200 OK\r\n")) << format << ": " << got.substr(0, 300);
    EXPECT_NE(got.find("\r\nTransfer-Encoding: chunked\r\n"), std::string::npos) << format;
    EXPECT_GT(got.size(), 1000000u) << format << ": rows went out before the failure";
    EXPECT_FALSE(got.ends_with("\r\n0\r\n\r\n")) << format << ": the transfer looks complete";
    // A client reading it as HTTP sees a message cut short.
    EXPECT_THROW(http_get(server_->port(), target), boost::system::system_error) << format;

    // HTTP/1.0 has no chunks: the end of the body is the end of the connection, so a cut
    // one is reset rather than closed.
    const RawReply old = raw_get(server_->port(), target, "1.0");
    ASSERT_TRUE(old.bytes.starts_with("HTTP/1.0 200 OK\r\n")) << format << ": "
                                                                << old.bytes.substr(0, 300);
    EXPECT_EQ(old.bytes.find("\r\nTransfer-Encoding:"), std::string::npos) << format;
    EXPECT_EQ(old.end, boost::asio::error::connection_reset) << format << ": " << old.end.message();
  }
  // The server goes on serving, and the app lock is free again.
  const HttpReply after = http_post_json(server_->port(), "/api/query", R"({"sql":"select 1 as one"})");
  EXPECT_EQ(after.body, R"({"results":[{"columns":["one"],"rows":[["1"]]}]})");
}

TEST_F(ExportStream, FailureBeforeTheFirstPieceAnswersTheErrorAndNoFile) {
  // Before the rows slow down the whole file comes out.
  const HttpReply fast = http_get(server_->port(), "/api/table/public/slow_rows/export/csv");
  ASSERT_EQ(fast.status, 200u);
  EXPECT_EQ(std::count(fast.body.begin(), fast.body.end(), '\n'), 11);

  admin_sql("INSERT INTO slow_switch VALUES (true)", STREAM_DB);
  for (const char* format : {"csv", "json", "sql", "xml"}) {
    auto ender = std::async(std::launch::async,
                            [] { return fw::test::terminate_sleeping_backend(STREAM_DB); });
    const HttpReply reply =
        http_get(server_->port(), std::string("/api/table/public/slow_rows/export/") + format);
    ASSERT_TRUE(ender.get()) << format;
    EXPECT_EQ(reply.status, 500u) << format;
    EXPECT_TRUE(reply.body.starts_with(R"({"error":"connection closed: )"))
        << format << ": " << reply.body.substr(0, 200);
    EXPECT_EQ(reply.header("content-disposition"), std::nullopt) << format;
  }
  admin_sql("DELETE FROM slow_switch", STREAM_DB);
}

}  // namespace
}  // namespace fw::test
