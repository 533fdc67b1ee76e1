#include <gtest/gtest.h>

#include "main/cli_args.hpp"

namespace {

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
  const auto a = parse({"-sdb.example", "--port=0", "-d", "shop", "--user", "ann", "-P", "",
                        "--listen", "0"});
  EXPECT_EQ(a.server, "db.example");
  EXPECT_EQ(a.port, 0);
  EXPECT_EQ(a.database, "shop");
  EXPECT_EQ(a.user, "ann");
  EXPECT_EQ(a.password, "");
  EXPECT_EQ(a.listen, 0);
  EXPECT_FALSE(a.web_ui);

  const auto b = parse({"--ui", "-p", "65535", "--pass=se cret", "--listen=8080"});
  EXPECT_TRUE(b.web_ui);
  EXPECT_EQ(b.port, 65535);
  EXPECT_EQ(b.password, "se cret");
  EXPECT_EQ(b.listen, 8080);
  EXPECT_EQ(parse({"-Pabc"}).password, "abc");
}

}  // namespace
