// An export whose read fails after rows have arrived: the reply is the error, never a
// part of the file.
#include <gtest/gtest.h>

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

// Large rows, so the server sends each at once; the fifth waits 30 s once `slow_switch`
// holds a row (empty during the catalog load, whose row counts read the view too).
constexpr const char* SETUP = R"sql(
  CREATE TABLE slow_switch (on_ bool);
  CREATE VIEW slow_rows AS
    SELECT g, repeat('x', 20000) AS filler FROM generate_series(1, 10) g
    WHERE CASE WHEN g < 5 OR NOT EXISTS (SELECT 1 FROM slow_switch) THEN true
               ELSE pg_sleep(30) IS NOT NULL END;
)sql";

TEST(ExportStream, ReadEndedPartWayAnswersTheErrorAndNoFile) {
  FW_REQUIRE_DB();
  ScratchDatabase db(STREAM_DB, SETUP);
  ApiServer server(test_config(STREAM_DB));
  // Before the rows slow down the whole file comes out.
  const HttpReply fast = http_get(server.port(), "/api/table/public/slow_rows/export/csv");
  ASSERT_EQ(fast.status, 200u);
  EXPECT_EQ(std::count(fast.body.begin(), fast.body.end(), '\n'), 11);

  admin_sql("INSERT INTO slow_switch VALUES (true)", STREAM_DB);
  for (const char* format : {"csv", "json", "sql", "xml"}) {
    auto ender = std::async(std::launch::async,
                            [] { return fw::test::terminate_sleeping_backend(STREAM_DB); });
    const HttpReply reply =
        http_get(server.port(), std::string("/api/table/public/slow_rows/export/") + format);
    ASSERT_TRUE(ender.get()) << format;
    EXPECT_EQ(reply.status, 500u) << format;
    EXPECT_TRUE(reply.body.starts_with(R"({"error":"connection closed: )"))
        << format << ": " << reply.body.substr(0, 200);
    EXPECT_EQ(reply.header("content-disposition"), std::nullopt) << format;
  }
}

}  // namespace
}  // namespace fw::test
