// The real binary's command line and exit statuses.
#include <gtest/gtest.h>

#include "run_process.hpp"
#include "test_db.hpp"

namespace {

using fw::test::run_process;

// Puts the binary's path in front as argv[0], so each test lists only the options it passes.
std::vector<std::string> with_binary(std::vector<std::string> args) {
  args.insert(args.begin(), fw::test::binary_path());
  return args;
}

// Both the long and short version flags print the same single line, and nothing goes to standard
// error.
TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const auto version = run_process(with_binary({"--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "fernwhistle 0.2.0\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(run_process(with_binary({"-V"})).out, "fernwhistle 0.2.0\n");

  const auto help = run_process(with_binary({"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Each fragment must appear somewhere in the help text. A failure prints the missing fragment,
  // so one run reports every absent piece.
  for (const char* text :
       {"PostgreSQL browser", "[OPTIONS]", "-s,--server", "SERVER", "PostgreSQL hostname or IP",
        "localhost", "-p,--port", "5432", "-P,--pass", "--ui", "Launch web UI instead of TUI",
        "--listen", "Port for web UI server (default: 5000)", "-h,--help", "-V,--version"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // Help and version come after the program's own options.
  EXPECT_LT(help.out.find("--listen"), help.out.find("--help"));
  // The short help flag also ends with status 0.
  EXPECT_EQ(run_process(with_binary({"-h"})).status, 0);
}

// Each rejected set covers one case: an unknown option, a stray positional, a missing or
// non-decimal port value, an out-of-range port, a value given to the --ui flag, or a repeated
// option (even with an equal value). Each must end with status 2, print nothing on standard output
// and show the usage text on standard error.
TEST(CommandLine, RejectionsEndWithStatusTwo) {
  const std::vector<std::vector<std::string>> rejected = {
      {"--bogus"},
      {"positional"},
      {"-p"},
      {"--port"},
      {"-p", "abc"},
      {"-p", "70000"},
      {"-p", "-1"},
      {"-p", "0x10"},
      {"--listen", "65536"},
      {"--ui=true"},
      {"--ui=1"},
      {"--password", "x"},
      {"-p", "1", "-p", "2"},
      {"-p", "5", "-p", "5"},
      {"--ui", "--ui"},
      {"-s", "a", "--server", "b"},
      {"-P", "x", "--ui=true"},
      {"-p", "010", "--ui="},
      {"-p", "0x10"},
      {"-p", "1e3"},
      {"-p", " 5"},
  };
  for (const auto& args : rejected) {
    const auto r = run_process(with_binary(args));
    // Joins the arguments only for failure messages, so a failing case can be found among the
    // list.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined << "\n" << r.err;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << joined << r.err;
  }
  // The usage line names the program by its file name, not the path it was started by.
  const auto r = run_process(with_binary({"--bogus"}));
  EXPECT_NE(r.err.find("Usage: fernwhistle [OPTIONS]\n"), std::string::npos) << r.err;
  // No slash anywhere on standard error, so argv[0]'s directory is never echoed.
  EXPECT_EQ(r.err.find('/'), std::string::npos) << r.err;
}

TEST(CommandLine, ConnectionFailureIsStatusOneWithDebugDescription) {
  FW_REQUIRE_DB();
  const auto* db = fw::test::test_db();
  // A wrong password, and a port where nothing listens.
  const auto wrong = run_process(with_binary({"-s", db->host, "-p", std::to_string(db->port), "-d",
                                              db->database, "-u", db->user, "-P", "wrong-pass-x"}));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  // rfind at position 0 returning 0 means standard error starts with this prefix.
  EXPECT_EQ(wrong.err.rfind("Error: Error { kind: Connect, cause: ", 0), 0u) << wrong.err;
  EXPECT_NE(wrong.err.find("password authentication failed"), std::string::npos) << wrong.err;
  // The password given on the command line must not be echoed in the error.
  EXPECT_EQ(wrong.err.find("wrong-pass-x"), std::string::npos);
  // Nothing of a terminal take-over (alternate screen, raw mode) was written.
  EXPECT_EQ(wrong.err.find("\x1b["), std::string::npos);

  // Port 1 stands for a port with no listener, so the connection fails before any login.
  const auto unreachable = run_process(with_binary({"-s", "127.0.0.1", "-p", "1"}));
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(unreachable.err.rfind("Error: Error { kind: Connect, cause: ", 0), 0u)
      << unreachable.err;
  EXPECT_EQ(unreachable.err.back(), '\n');

  // A leading zero does not make a port octal; a password may look like an option.
  const auto decimal = run_process(with_binary({"-s", "127.0.0.1", "-p", "010"}));
  EXPECT_EQ(decimal.status, 1);
  EXPECT_NE(decimal.err.find("port 10 failed"), std::string::npos) << decimal.err;
  // "--ui=secret" is taken as the value of -P, so the run reaches authentication instead of being
  // rejected as in the previous test.
  const auto odd_password =
      run_process(with_binary({"-s", db->host, "-p", std::to_string(db->port), "-d", db->database,
                               "-u", db->user, "-P", "--ui=secret"}));
  EXPECT_EQ(odd_password.status, 1) << odd_password.err;
  EXPECT_NE(odd_password.err.find("password authentication failed"), std::string::npos)
      << odd_password.err;
}

}  // namespace
