// SQL literals of the export file: quotes doubled, and a value holding a backslash as E'...'
// with its backslashes doubled, wherever in the text they stand.
#include "api/export_writers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string literal(const fw::CellValue& cell) {
  std::string out = "x";  // appends, keeping what is there
  fw::api::append_sql_literal(out, cell);
  return out.substr(1);
}

TEST(SqlLiteral, QuotesAndBackslashesAnywhereInTheText) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"it's", "'it''s'"},
      {"'", "''''"},
      {"a\\b", "E'a\\\\b'"},
      {"\\x00ff", "E'\\\\x00ff'"},
      {"'\\'", "E'''\\\\'''"},
      // Past the first eight bytes, and in the last byte.
      {"0123456789 it's", "'0123456789 it''s'"},
      {"0123456789abcdef'", "'0123456789abcdef'''"},
      {"0123456789abcdef\\", "E'0123456789abcdef\\\\'"},
      {"01234567'89abcdef\\x", "E'01234567''89abcdef\\\\x'"},
      {"नमस्ते it's 👩‍👩‍👧", "'नमस्ते it''s 👩‍👩‍👧'"},
  };
  for (const Case& c : cases) EXPECT_EQ(literal(fw::CellValue::text(c.text)), c.literal) << c.text;
  EXPECT_EQ(literal(fw::CellValue::null()), "NULL");
  EXPECT_EQ(literal(fw::CellValue::blob("\\x5c27")), "E'\\\\x5c27'");
}

}  // namespace
