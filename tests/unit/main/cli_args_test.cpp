/*
 * Checks how fw::CliArgs::parse turns an argument vector into connection settings, a web UI switch
 * and a listen port. The checks cover the defaults when nothing is given and the attached,
 * separate and `=` forms of a value. Integers with leading zeros are read as decimal, and an
 * argument sitting where a value belongs is taken as that value even when it looks like an option.
 * Every case goes through the parse helper, so the cases only list arguments.
 */
#include <gtest/gtest.h>

#include "main/cli_args.hpp"

namespace {

// Puts the program name first, as argv[0] would be, so that the cases hold only real arguments.
// The pointers point into `args`, which lives until parse returns. No null entry is added, so argc
// alone bounds the array.
fw::CliArgs parse(std::vector<std::string> args) {
  args.insert(args.begin(), "fernwhistle");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return fw::CliArgs::parse(static_cast<int>(argv.size()), argv.data());
}

TEST(CliArgs, Defaults) {
  const auto a = parse({});
  EXPECT_EQ(a.server, "localhost");
  EXPECT_EQ(a.port, 5432);
  EXPECT_EQ(a.database, "postgres");
  EXPECT_EQ(a.user, "postgres");
  EXPECT_EQ(a.password, "");
  EXPECT_FALSE(a.web_ui);
  EXPECT_EQ(a.listen, 5000);
}

TEST(CliArgs, ValueSyntaxes) {
  // Shows each value form once: attached to a short option ("-sdb.example"), after `=`, and as the
  // next argument. "-P" followed by "" gives an empty password rather than an error, and 0 is
  // accepted for both ports.
  const auto a =
      parse({"-sdb.example", "--port=0", "-d", "shop", "--user", "ann", "-P", "", "--listen", "0"});
  EXPECT_EQ(a.server, "db.example");
  EXPECT_EQ(a.port, 0);
  EXPECT_EQ(a.database, "shop");
  EXPECT_EQ(a.user, "ann");
  EXPECT_EQ(a.password, "");
  EXPECT_EQ(a.listen, 0);
  EXPECT_FALSE(a.web_ui);

  // "se cret" is a single argv element, so the space stays in the password. 65535 is the largest
  // port and is accepted.
  const auto b = parse({"--ui", "-p", "65535", "--pass=se cret", "--listen=8080"});
  EXPECT_TRUE(b.web_ui);
  EXPECT_EQ(b.port, 65535);
  EXPECT_EQ(b.password, "se cret");
  EXPECT_EQ(b.listen, 8080);
  EXPECT_EQ(parse({"-Pabc"}).password, "abc");
}

// Integers are decimal whatever their leading zeros; the parser's own reading would take
// "010" as octal 8 and refuse "08".
TEST(CliArgs, PortsAreDecimalWithLeadingZeros) {
  struct Case {
    std::vector<std::string> args;
    std::uint16_t port, listen;
  };
  // Worked cases: "-p 010" gives port 10, not 8. "--listen 030000" gives 30000 and leaves the port
  // at its default of 5432.
  const std::vector<Case> cases = {
      {{"-p", "010"}, 10, 5000},        {{"-p", "08"}, 8, 5000},
      {{"--port=0005432"}, 5432, 5000}, {{"--listen", "030000"}, 5432, 30000},
      {{"--listen=00"}, 5432, 0},       {{"-p065535"}, 65535, 5000},
  };
  for (const Case& c : cases) {
    const auto a = parse(c.args);
    EXPECT_EQ(a.port, c.port) << c.args[0];
    EXPECT_EQ(a.listen, c.listen) << c.args[0];
  }
}

// Only an argument in option position is an option: values may look like one.
TEST(CliArgs, ValuesThatLookLikeTheUiSwitch) {
  EXPECT_EQ(parse({"-P", "--ui=secret"}).password, "--ui=secret");
  EXPECT_EQ(parse({"--pass", "--ui=x", "--ui"}).password, "--ui=x");
  // "-u" takes "--ui=", "-d" takes "--ui=db" and "-s" takes "--ui" as their values. That leaves no
  // argument in option position, so web_ui stays false.
  const auto a = parse({"-u", "--ui=", "-d", "--ui=db", "-s", "--ui"});
  EXPECT_EQ(a.user, "--ui=");
  EXPECT_EQ(a.database, "--ui=db");
  EXPECT_EQ(a.server, "--ui");
  EXPECT_FALSE(a.web_ui);
}

}  // namespace
