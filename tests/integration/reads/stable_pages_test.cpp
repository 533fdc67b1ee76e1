// Pages of a table larger than a quarter of shared_buffers, where the server would
// otherwise start each scan where another stopped and hand a scan to parallel workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/result_stream.hpp"
#include "platform/pg/connection.hpp"
#include "test_db.hpp"
#include "view_pages.hpp"

namespace {

using fw::App;
using fw::Table;

constexpr const char* STABLE_DB = "fw_reads_stable_pages";
constexpr std::uint64_t PAGE = 500;

// One row per heap page (fillfactor 10 leaves no room for a second row of 900 bytes), so
// the table passes a quarter of shared_buffers with the fewest rows; unlogged to be quick
// to fill. The database makes parallel plans the cheaper ones (with a row a page, reading
// the pages would cost the most, and workers share only the cost of the rows): a page read
// in parallel takes rows in whatever order the workers hand them on.
std::string setup_sql() {
  std::string sql = R"sql(
    CREATE UNLOGGED TABLE big (id int, pad text) WITH (fillfactor = 10);
    INSERT INTO big
      SELECT g, repeat('x', 900) FROM generate_series(1,
        pg_size_bytes(current_setting('shared_buffers'))
          / current_setting('block_size')::int / 4 + 1000) g;
    ANALYZE big;
  )sql";
  sql += fw::test::VIEW_PAGES_FIXTURE;
  sql += R"sql(
    CREATE VIEW session_settings AS
      SELECT concat_ws(' ', current_setting('client_encoding'),
                       current_setting('synchronize_seqscans'),
                       current_setting('max_parallel_workers_per_gather')) AS settings;
  )sql";
  for (const char* setting : {"client_encoding = 'LATIN1'", "max_parallel_workers_per_gather = 4",
                              "parallel_setup_cost = 0", "parallel_tuple_cost = 0",
                              "cpu_tuple_cost = 1", "parallel_leader_participation = off"})
    sql += std::string("ALTER DATABASE ") + STABLE_DB + " SET " + setting + ";\n";
  return sql;
}

fw::ConnectionConfig config() {
  const auto* db = fw::test::test_db();
  return {db->host, db->port, STABLE_DB, db->user, db->password};
}

// The first cell of every row a read hands on, as text.
class FirstCells final : public fw::ResultSink, public fw::RowSink {
 public:
  std::vector<std::string> cells;
  void begin_result() override {}
  void columns(const std::vector<std::string>&) override {}
  void row(std::span<const std::string_view> texts) override { cells.emplace_back(texts[0]); }
  void end_result() override {}
  void columns(const std::vector<fw::TableColumn>&) override {}
  void row(std::vector<fw::CellValue>& cells_of_row) override {
    cells.emplace_back(cells_of_row[0].display_text());
  }
};

// One way the program reads a page or a whole table: the Browse grid, the data route, an
// export.
struct Read {
  const char* label;
  std::function<std::vector<std::string>(const App&, const Table&, std::optional<fw::RowRange>)>
      run;
};

std::vector<std::string> first_column(const fw::QueryResult& result) {
  std::vector<std::string> out;
  for (const auto& row : result.rows) out.emplace_back(row[0].display_text());
  return out;
}

const Read READS[] = {
    {"fetch_page and fetch_all",
     [](const App& app, const Table& t, std::optional<fw::RowRange> page) {
       return first_column(page ? app.fetch_page(t, page->offset, page->limit) : app.fetch_all(t));
     }},
    {"stream_rows",
     [](const App& app, const Table& t, std::optional<fw::RowRange> page) {
       FirstCells sink;
       app.stream_rows(t, page, sink);
       return sink.cells;
     }},
    {"read_rows for an export",
     [](const App& app, const Table& t, std::optional<fw::RowRange> page) {
       FirstCells sink;
       app.read_rows(t, page, sink, fw::SessionUse::Export);
       return sink.cells;
     }},
};

class StablePagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fw::test::test_db() == nullptr) return;
    db_ = std::make_unique<fw::test::ScratchDatabase>(STABLE_DB, setup_sql());
    app_ = std::make_unique<App>();
    app_->connect(config());
  }
  static void TearDownTestSuite() {
    app_.reset();
    db_.reset();
  }
  void SetUp() override { FW_REQUIRE_DB(); }

  static const Table& table(const char* name) {
    const Table* t = app_->find_table("public", name);
    EXPECT_NE(t, nullptr) << name;
    return *t;
  }

  static std::unique_ptr<fw::test::ScratchDatabase> db_;
  static std::unique_ptr<App> app_;
};

std::unique_ptr<fw::test::ScratchDatabase> StablePagesTest::db_;
std::unique_ptr<App> StablePagesTest::app_;

// Another session walks through the table with a cursor between the pages, so that a
// scan allowed to join it starts part way; and each page read itself stops part way.
TEST_F(StablePagesTest, PagesGiveEveryRowOnceAndTheSameRowsEachTime) {
  fw::pg::Connection other = fw::open_connection(config(), fw::SessionUse::Statements);
  const std::uint64_t rows =
      std::stoull(std::string(other.query("SELECT count(*) FROM big").text(0, 0)));
  ASSERT_EQ(other
                .query("SELECT pg_relation_size('big') > "
                       "pg_size_bytes(current_setting('shared_buffers')) / 4")
                .text(0, 0),
            "t");
  other.execute("BEGIN");
  other.execute("DECLARE walker CURSOR FOR SELECT id FROM big");
  const auto walk = [&] {
    if (other.query("FETCH 700 FROM walker").row_count() == 0) {
      other.execute("CLOSE walker");
      other.execute("DECLARE walker CURSOR FOR SELECT id FROM big");
    }
  };

  std::vector<std::string> expected;
  for (std::uint64_t id = 1; id <= rows; ++id) expected.push_back(std::to_string(id));
  std::sort(expected.begin(), expected.end());

  for (const Read& read : READS) {
    SCOPED_TRACE(read.label);
    std::vector<std::vector<std::string>> first_pass;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::vector<std::string>> pages;
      for (std::uint64_t offset = 0; offset < rows; offset += PAGE) {
        walk();
        pages.push_back(read.run(*app_, table("big"), fw::RowRange{offset, PAGE}));
      }
      std::vector<std::string> seen;
      for (const auto& page : pages) seen.insert(seen.end(), page.begin(), page.end());
      std::sort(seen.begin(), seen.end());
      EXPECT_TRUE(seen == expected) << "pass " << pass << ": " << seen.size() << " rows, "
                                    << std::unique(seen.begin(), seen.end()) - seen.begin()
                                    << " of them different, of " << rows;
      if (pass == 0)
        first_pass = pages;
      else
        EXPECT_TRUE(pages == first_pass) << "the second pass read other pages";
    }
    walk();
    // The whole table read at once starts at its first row too.
    const std::vector<std::string> whole = read.run(*app_, table("big"), std::nullopt);
    ASSERT_EQ(whole.size(), rows);
    EXPECT_EQ(whole.front(), "1");
    EXPECT_EQ(whole.back(), std::to_string(rows));
  }
}

// A view whose first page and later ones are planned apart when read alone gives every
// row once through each read.
TEST_F(StablePagesTest, PagesOfAViewGiveEveryRowOnceWhateverThePlanOfEachPage) {
  using fw::test::VIEW_GROUPS, fw::test::VIEW_PAGE;
  fw::pg::Connection reads = fw::open_connection(config(), fw::SessionUse::Reads);
  ASSERT_NE(fw::test::plain_page_plan(reads, 0),
            fw::test::plain_page_plan(reads, VIEW_GROUPS - VIEW_PAGE))
      << fw::test::plain_page_plan(reads, 0);

  std::vector<std::string> expected;
  for (std::uint64_t g = 0; g < VIEW_GROUPS; ++g) expected.push_back(std::to_string(g));
  std::sort(expected.begin(), expected.end());
  for (const Read& read : READS) {
    SCOPED_TRACE(read.label);
    std::vector<std::string> seen;
    for (std::uint64_t offset = 0; offset < VIEW_GROUPS; offset += VIEW_PAGE) {
      const auto page = read.run(*app_, table("grouped"), fw::RowRange{offset, VIEW_PAGE});
      EXPECT_EQ(page.size(), VIEW_PAGE) << "offset " << offset;
      seen.insert(seen.end(), page.begin(), page.end());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_TRUE(seen == expected) << std::unique(seen.begin(), seen.end()) - seen.begin()
                                  << " different groups of " << VIEW_GROUPS;
  }
}

// What each kind of session starts with, read through the operations themselves; the
// database's own settings say LATIN1, synchronized scans and four workers. The user's
// statements keep the last two.
TEST_F(StablePagesTest, SessionsStartWithTheSettingsOfTheirUse) {
  for (const Read& read : READS) {
    SCOPED_TRACE(read.label);
    EXPECT_EQ(read.run(*app_, table("session_settings"), std::nullopt),
              std::vector<std::string>{"UTF8 off 0"});
  }
  const auto results = app_->execute_query("SELECT * FROM session_settings");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(first_column(results[0]), std::vector<std::string>{"UTF8 on 4"});
}

}  // namespace
