// Statement runs against the real test server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/client.hpp"
#include "app/statement_runs.hpp"
#include "platform/pg/connection.hpp"
#include "tcp_proxy.hpp"
#include "test_db.hpp"

namespace {

using fw::App;
using fw::AppError;
using fw::CellValue;
using fw::QueryResult;

using Names = std::vector<std::string>;
using Rows = std::vector<std::vector<CellValue>>;

fw::ConnectionConfig config_for(const std::string& database) {
  const auto* db = fw::test::test_db();
  return {db->host, db->port, database, db->user, db->password};
}

// A function that raises a notice holding a screen-clearing sequence, and a view over it
// that the catalog load's count reaches.
constexpr const char* RUNS_FIXTURE = R"sql(
  CREATE FUNCTION noisy() RETURNS int LANGUAGE plpgsql AS $$
  BEGIN
    RAISE NOTICE 'noisy %', chr(27) || '[2J';
    RAISE WARNING 'warned';
    RETURN 1;
  END $$;
  CREATE VIEW noisy_view AS SELECT noisy() AS n;
  CREATE TABLE copy_src AS SELECT g AS n FROM generate_series(1, 3) g;
  CREATE TABLE copy_log (n int);
)sql";

// Runs `work`, failing the test (and ending the binary, as a stuck call cannot be
// abandoned) when it has not returned after a generous time.
template <class Work>
void finishes(Work work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "still running after 30 s";
    std::_Exit(1);
  }
  done.get();
}

// Everything written to standard error (the terminal UI's screen) while `work` runs.
template <class Work>
std::string standard_error_of(Work work) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  const int saved = ::dup(2);
  ::dup2(::fileno(capture), 2);
  try {
    work();
  } catch (...) {
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    throw;
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

class StatementRunsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fw::test::test_db() == nullptr) return;
    db_ = std::make_unique<fw::test::ScratchDatabase>("fw_runs", RUNS_FIXTURE);
  }
  static void TearDownTestSuite() { db_.reset(); }
  void SetUp() override {
    FW_REQUIRE_DB();
    app_.config = config_for(db_->name());
  }

  // The failure text of a run that must fail.
  std::string failure_of(const std::string& sql, bool script = false) {
    try {
      if (script) {
        app_.execute_script(sql);
      } else {
        app_.execute_query(sql);
      }
    } catch (const AppError& e) {
      return e.display_text();
    }
    ADD_FAILURE() << "run succeeded: " << sql;
    return "";
  }
  std::string single(const std::string& sql) {
    const auto results = app_.execute_query(sql);
    return std::string(results.at(0).rows.at(0).at(0).display_text());
  }

  static std::unique_ptr<fw::test::ScratchDatabase> db_;
  App app_;
};
std::unique_ptr<fw::test::ScratchDatabase> StatementRunsTest::db_;

TEST_F(StatementRunsTest, OneResultPerStatement) {
  const auto results = app_.execute_query(
      "CREATE TABLE many (x int, label text);\n"
      "INSERT INTO many VALUES (1, 'one'), (2, 'two');\n"
      "UPDATE many SET label = upper(label) WHERE x = 2;\n"
      "SELECT label, x, x * 10 AS ten FROM many ORDER BY x;\n"
      "SELECT * FROM many WHERE x > 99;\n"
      "SELECT 1 AS a, 'b' AS a");
  ASSERT_EQ(results.size(), 6u);
  for (std::size_t i : {0u, 1u, 2u, 4u}) {  // commands and an empty select: nothing at all
    EXPECT_TRUE(results[i].columns.empty()) << i;
    EXPECT_TRUE(results[i].rows.empty()) << i;
  }
  EXPECT_EQ(results[3].columns, (Names{"label", "x", "ten"}));
  EXPECT_EQ(results[3].rows,
            (Rows{{CellValue::text("one"), CellValue::text("1"), CellValue::text("10")},
                  {CellValue::text("TWO"), CellValue::text("2"), CellValue::text("20")}}));
  // Two columns of the same name both stay.
  EXPECT_EQ(results[5].columns, (Names{"a", "a"}));
  EXPECT_EQ(results[5].rows, (Rows{{CellValue::text("1"), CellValue::text("b")}}));
}

TEST_F(StatementRunsTest, StopsAtTheFirstFailure) {
  for (bool script : {false, true}) {
    SCOPED_TRACE(script ? "execute_script" : "execute_query");
    const std::string table = script ? "steps_script" : "steps_query";
    app_.execute_script("CREATE TABLE " + table + " (n int)");
    EXPECT_EQ(failure_of("INSERT INTO " + table +
                             " VALUES (1);\nSELECT * FROM no_such_table; INSERT INTO " + table +
                             " VALUES (3)",
                         script),
              "Statement 2/3 failed:\n---\n\nSELECT * FROM no_such_table...\n---\n"
              "db error: ERROR: relation \"no_such_table\" does not exist");
    // The first statement's effect stays; the third was never sent.
    EXPECT_EQ(single("SELECT string_agg(n::text, ',') FROM " + table), "1");
  }
}

TEST_F(StatementRunsTest, FailurePreviewIsTheFirst120Characters) {
  const std::string filler(200, 'x');
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "é";
  std::string accents_108;  // what follows the 12 characters of "SELECT 'ab' "
  for (int i = 0; i < 108; ++i) accents_108 += "é";
  struct Case {
    std::string sql, failing, preview;
  };
  const std::vector<Case> cases = {
      {"BOGUS", "1/1", "BOGUS"},
      {"SELECT 1;  \n BOGUS", "2/2", "  \n BOGUS"},
      {"SELECT x" + filler, "1/1", ("SELECT x" + filler).substr(0, 120)},
      // Two-byte characters: cut after 120 characters, never inside one.
      {"SELECT 'ab' " + accents + " FROM nowhere", "1/1", "SELECT 'ab' " + accents_108},
      {"-- a comment first\nSELECT 1/0", "1/1", "-- a comment first\nSELECT 1/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string text = failure_of(c.sql);
    const std::string head =
        "Statement " + c.failing + " failed:\n---\n" + c.preview + "...\n---\ndb error: ";
    EXPECT_EQ(text.substr(0, head.size()), head);
  }
  EXPECT_EQ(fw::statement_failure_text(3, 7, "SELECT 1", "connection closed"),
            "Statement 3/7 failed:\n---\nSELECT 1...\n---\nconnection closed");
}

TEST_F(StatementRunsTest, NoTransactionOfItsOwn) {
  app_.execute_script("CREATE TABLE tx (n int)");
  // Each statement takes effect by itself: the first stays after the second fails.
  EXPECT_EQ(failure_of("INSERT INTO tx VALUES (1); SELECT 1/0").substr(0, 23),
            "Statement 2/2 failed:\n-");
  EXPECT_EQ(single("SELECT count(*) FROM tx"), "1");
  // A transaction that the text ends itself is the text's own business.
  app_.execute_script("BEGIN; INSERT INTO tx VALUES (2); COMMIT");
  EXPECT_EQ(app_.execute_query("BEGIN; INSERT INTO tx VALUES (3); ROLLBACK; SELECT n FROM tx")
                .at(3)
                .rows.size(),
            2u);
  EXPECT_EQ(single("SELECT string_agg(n::text, ',' ORDER BY n) FROM tx"), "1,2");
}

// A run has a connection of its own, so a transaction that it leaves open cannot outlive
// it: the run fails with a text that says the transaction was rolled back, and leaves
// neither its rows nor its locks behind.
TEST_F(StatementRunsTest, ARunThatEndsInsideATransactionFailsAndRollsBack) {
  app_.execute_script("CREATE TABLE tx_left (n int)");
  const auto left_open = [](const std::string& k_of_n, const std::string& preview) {
    return "Transaction rolled back: statement " + k_of_n +
           " began a transaction that was still open when the run ended, so none of its work "
           "was kept:\n---\n" +
           preview + "...\n---\nEnd it with COMMIT to keep its work.";
  };
  struct Case {
    std::string sql, text;
    const char* kept;  // rows of tx_left afterwards
  };
  const std::vector<Case> cases = {
      {"BEGIN; INSERT INTO tx_left VALUES (1)", left_open("1/2", "BEGIN"), "0"},
      // What ran before the transaction began stays.
      {"INSERT INTO tx_left VALUES (1); BEGIN; SELECT 1", left_open("2/3", " BEGIN"), "1"},
      // A transaction committed, then one left open, inside a savepoint's rollback.
      {"BEGIN; COMMIT;\nSTART TRANSACTION; INSERT INTO tx_left VALUES (2); SAVEPOINT s;"
       " ROLLBACK TO s",
       left_open("3/6", "\nSTART TRANSACTION"), "0"},
      // Failed inside the transaction: the failure, then what became of the transaction.
      {"BEGIN; INSERT INTO tx_left VALUES (3); SELECT 1/0",
       "Statement 3/3 failed:\n---\n SELECT 1/0...\n---\ndb error: ERROR: division by zero\n\n"
       "Transaction rolled back: the failure came inside the transaction that statement 1/3 "
       "began, so none of its work was kept.",
       "0"},
  };
  for (bool script : {false, true}) {
    SCOPED_TRACE(script ? "execute_script" : "execute_query");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      EXPECT_EQ(failure_of(c.sql, script), c.text);
      EXPECT_EQ(single("SELECT count(*) FROM tx_left"), c.kept);
      // No lock is left either: NOWAIT fails at once on a held one.
      EXPECT_NO_THROW(app_.execute_script("BEGIN; LOCK TABLE tx_left NOWAIT; COMMIT"));
      app_.execute_script("DELETE FROM tx_left");
    }
  }
}

TEST_F(StatementRunsTest, EveryPieceIsOneExtendedProtocolStatement) {
  // The identifier's dollar sign keeps the rest together: two commands in one prepared
  // statement, which the server refuses.
  EXPECT_EQ(failure_of("SELECT 1 AS x$y; SELECT 2"),
            "Statement 1/1 failed:\n---\nSELECT 1 AS x$y; SELECT 2...\n---\n"
            "db error: ERROR: cannot insert multiple commands into a prepared statement");
  // A parameter reference with no parameter given.
  EXPECT_EQ(failure_of("SELECT $1").substr(0, 34), "Statement 1/1 failed:\n---\nSELECT $");
  // A script's SELECT succeeds and its rows go nowhere.
  EXPECT_NO_THROW(app_.execute_script("SELECT generate_series(1, 1000)"));
}

TEST_F(StatementRunsTest, BlankTextOpensNoConnection) {
  App unconfigured;
  for (const std::string blank : {"", "  \n\t ", "\u3000\u00a0\n"}) {
    EXPECT_TRUE(unconfigured.execute_query(blank).empty());
    EXPECT_NO_THROW(unconfigured.execute_script(blank));
  }
  // Only semicolons: a connection is opened (and so fails here), then nothing is run.
  for (bool script : {false, true}) {
    try {
      script ? unconfigured.execute_script(" ;; ; ") : (void)unconfigured.execute_query(" ;; ; ");
      ADD_FAILURE() << "no failure without a configuration";
    } catch (const AppError& e) {
      EXPECT_EQ(e.display_text(), "Not connected");
    }
  }
  EXPECT_TRUE(app_.execute_query(" ;; ; ").empty());
  EXPECT_NO_THROW(app_.execute_script(";"));
}

TEST_F(StatementRunsTest, ConnectFailureIsReturnedUnchanged) {
  app_.config->password = "wrong";
  const std::string text = failure_of("SELECT 1");
  EXPECT_EQ(text.rfind("error connecting to server", 0), 0u) << text;
  EXPECT_EQ(text.find("Statement"), std::string::npos);
}

// The settings the cells need come with the connection: nothing is sent between the
// user's statements, and the user's own SET works as it would in any other client.
TEST_F(StatementRunsTest, SessionSettingsAreTheUsersOwn) {
  const auto results = app_.execute_query(
      "SHOW extra_float_digits; SHOW bytea_output; SET extra_float_digits = 3; SHOW "
      "extra_float_digits;"
      "SET extra_float_digits = 0; SELECT 0.30000000000000004::float8, 1.0000001::float4;"
      "SET bytea_output = 'escape'; SELECT '\\x00ff5c41'::bytea; RESET ALL; SHOW "
      "extra_float_digits");
  ASSERT_EQ(results.size(), 10u);
  const auto cell = [&](std::size_t i) { return results[i].rows.at(0).at(0); };
  EXPECT_EQ(cell(0), CellValue::text("1"));
  EXPECT_EQ(cell(1), CellValue::text("hex"));
  EXPECT_EQ(cell(3), CellValue::text("3"));
  EXPECT_EQ(results[5].rows, (Rows{{CellValue::text("0.3"), CellValue::text("1")}}));
  // An escaped byte array is still kept in hex, the one form the exports write.
  EXPECT_EQ(cell(7), CellValue::blob("\\x00ff5c41"));
  EXPECT_EQ(cell(9), CellValue::text("1"));  // RESET goes back to the connection's value

  // SET TRANSACTION must come before any query of the transaction.
  const std::string transaction =
      "BEGIN; SET LOCAL lock_timeout = '1s'; SET TRANSACTION ISOLATION LEVEL SERIALIZABLE;"
      "SHOW transaction_isolation; SHOW lock_timeout; COMMIT; SHOW lock_timeout";
  const auto tx = app_.execute_query(transaction);
  ASSERT_EQ(tx.size(), 7u);
  EXPECT_EQ(tx[3].rows, (Rows{{CellValue::text("serializable")}}));
  EXPECT_EQ(tx[4].rows, (Rows{{CellValue::text("1s")}}));
  EXPECT_EQ(tx[6].rows, (Rows{{CellValue::text("0")}}));
  EXPECT_NO_THROW(app_.execute_script(transaction));
}

// COPY with the client has no data to send or place to put it: the statement fails at
// once, the statements after it are not sent, and the next run works.
TEST_F(StatementRunsTest, CopyWithTheClientIsAFailedStatement) {
  const std::string refused =
      "statement not supported: COPY to or from the client (TO STDOUT, FROM STDIN) is not "
      "supported here";
  struct Case {
    std::string sql, head, last_line;
  };
  const std::vector<Case> cases = {
      {"COPY copy_src TO STDOUT", "Statement 1/1 failed:\n---\nCOPY copy_src TO STDOUT...",
       refused},
      {"COPY copy_src FROM STDIN", "Statement 1/1 failed:\n---\nCOPY copy_src FROM STDIN...",
       refused},
      {"COPY copy_src TO STDOUT WITH (FORMAT binary)", "Statement 1/1 failed:", refused},
      // Many rows under way when the copy is given up.
      {"INSERT INTO copy_log VALUES (1); COPY (SELECT g, repeat('x', 100) FROM generate_series(1, "
       "3000000) g) "
       "TO STDOUT; INSERT INTO copy_log VALUES (3)",
       "Statement 2/3 failed:\n---\n COPY (SELECT g", refused},
      {"INSERT INTO copy_log VALUES (1); COPY copy_log FROM STDIN; INSERT INTO copy_log VALUES (3)",
       "Statement 2/3 failed:\n---\n COPY copy_log FROM STDIN...", refused},
      // The server itself refuses a COPY with the client inside a function.
      {"DO $$BEGIN COPY copy_src TO STDOUT; END$$",
       "Statement 1/1 failed:", "db error: ERROR: cannot COPY to/from client in PL/pgSQL"},
  };
  for (bool script : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      app_.execute_script("TRUNCATE copy_log");
      std::string text;
      finishes([&] { text = failure_of(c.sql, script); });
      EXPECT_EQ(text.substr(0, c.head.size()), c.head);
      EXPECT_EQ(text.substr(text.rfind("\n---\n") + 5), c.last_line);
      EXPECT_EQ(single("SELECT coalesce(string_agg(n::text, ','), '') FROM copy_log"),
                c.sql.starts_with("INSERT") ? "1" : "");
    }
  }
}

// The connection itself is ready for the next statement after a refused COPY.
TEST_F(StatementRunsTest, ConnectionStaysUsableAfterACopy) {
  fw::pg::Connection client = fw::open_connection(*app_.config);
  const std::vector<std::string> copies = {
      "COPY copy_src TO STDOUT", "COPY copy_src FROM STDIN",
      "COPY (SELECT g FROM generate_series(1, 1000000) g) TO STDOUT"};
  finishes([&] {
    for (const std::string& copy : copies) {
      SCOPED_TRACE(copy);
      try {
        client.query(copy);
        ADD_FAILURE() << "the copy ran";
      } catch (const fw::pg::Error& e) {
        EXPECT_EQ(e.kind(), fw::pg::ErrorKind::Unsupported);
      }
      EXPECT_EQ(client.query("SELECT 7").text(0, 0), "7");
      try {
        client.query_rows(copy, [](const fw::pg::Result&) { ADD_FAILURE() << "a row of a copy"; });
        ADD_FAILURE() << "the copy ran";
      } catch (const fw::pg::Error& e) {
        EXPECT_EQ(e.kind(), fw::pg::ErrorKind::Unsupported);
      }
      EXPECT_EQ(client.query("SELECT 8").text(0, 0), "8");
    }
  });
}

// Notices and warnings of the server, raised by a statement or by a view that the catalog
// load counts, never reach standard error, which is the terminal UI's screen.
TEST_F(StatementRunsTest, NoticesAreNeverWrittenOut) {
  const std::string written = standard_error_of([&] {
    App connected;
    connected.connect(config_for(db_->name()));
    EXPECT_NE(connected.find_table("public", "noisy_view"), nullptr);
    connected.execute_query(
        "DROP TABLE IF EXISTS no_such_table; SELECT noisy(); SELECT * FROM noisy_view;"
        "DO $$BEGIN RAISE NOTICE 'plain'; END$$");
    connected.execute_script("SELECT noisy()");
    connected.fetch_all(*connected.find_table("public", "noisy_view"));
  });
  EXPECT_EQ(written, "");
}

TEST_F(StatementRunsTest, LostConnectionIsAFailedStatement) {
  // Dropped on the way, without a word from the server.
  fw::test::TcpProxy proxy(fw::test::test_db()->port);
  proxy.cut_on("cut_here");
  app_.config->host = "127.0.0.1";
  app_.config->port = proxy.port();
  const std::string text = failure_of("SELECT 1; SELECT 'cut_here'; SELECT 3");
  const std::string head =
      "Statement 2/3 failed:\n---\n SELECT 'cut_here'...\n---\nconnection closed";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;

  // Ended by the server in the middle of the statement.
  app_.config = config_for(db_->name());
  const std::string ended =
      failure_of("SELECT 1; SELECT pg_terminate_backend(pg_backend_pid()); SELECT 3");
  // The server's reason, not only libpq's guess that it closed unexpectedly.
  EXPECT_EQ(ended,
            "Statement 2/3 failed:\n---\n SELECT pg_terminate_backend(pg_backend_pid())...\n---\n"
            "connection closed: terminating connection due to administrator command");
}

}  // namespace
