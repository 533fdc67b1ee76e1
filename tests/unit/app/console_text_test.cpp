#include "app/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(ConsoleText, ControlsAreReplacedAndBidiControlsDropped) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"db error: plain", "db error: plain"},
      {"two\nlines\n", "two\nlines\n"},
      {"\x1b[41mred\x1b[0m", R + "[41mred" + R + "[0m"},
      {"\x1b]0;title\x07!", R + "]0;title" + R + "!"},
      {"cr\rtab\tdel\x7f", "cr" + R + "tab del" + R},
      {"c1 \xC2\x9B"
       "31m",
       "c1 " + R + "31m"},  // U+009B, CSI as a character
      {"raw \x9b"
       "31m",
       "raw " + R + "31m"},  // a lone 0x9B byte
      {"a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x81\xA9",
       "abc"},  // U+202E, U+2066, U+2069
      {"kept \xE2\x80\x8F"
       "é",
       "kept \xE2\x80\x8F"
       "é"},  // a mark, not an override
      {std::string("nul\0x", 5), "nul" + R + "x"},
      // The cells' rule (utf8::on_terminal): what glibc calls not printable is replaced.
      {"unassigned \xCD\xB8 ls \xE2\x80\xA8", "unassigned " + R + " ls " + R},  // U+0378, U+2028
  };
  for (const auto& c : cases) EXPECT_EQ(console_text(c.in), c.out) << c.in;
}

TEST(ConsoleText, WritesAreCounted) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  const auto before = console_write_count();
  write_console(sink, "line \x1b[2J\n");
  EXPECT_EQ(console_write_count(), before + 1);
  std::rewind(sink);
  char buf[64] = {};
  const auto n = std::fread(buf, 1, sizeof buf, sink);
  EXPECT_EQ(std::string(buf, n), "line " + R + "[2J\n");
  std::fclose(sink);
}

}  // namespace
}  // namespace fw
