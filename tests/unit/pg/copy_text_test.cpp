// Rows of COPY's text format read back into their fields.
#include "platform/pg/copy_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::optional<std::string>>;  // nullopt for NULL

// Returns nullopt when row.read rejects the line, as it does for a wrong field count. Otherwise it
// copies each column into a string, or nullopt for NULL, so rows compare as plain values.
std::optional<Fields> read(const std::string& line, std::size_t columns) {
  fw::pg::CopyTextRow row;
  if (!row.read(line, columns)) return std::nullopt;
  Fields out;
  for (std::size_t i = 0; i < columns; ++i) {
    if (row.is_null(i)) {
      out.emplace_back(std::nullopt);
    } else {
      out.emplace_back(std::string(row.text(i)));
    }
  }
  return out;
}

TEST(CopyTextRow, ReadsFieldsNullsAndEscapes) {
  struct Case {
    const char* label;
    std::string line;
    std::size_t columns;
    std::optional<Fields> fields;
  };
  // Worked escapes: octal \101 is 'A' and hex \x42 is 'B'. \7 takes a single digit, and \x4g takes
  // only the hex digit 4, leaving 'g' literal. A bare "\n" is zero fields for 0 columns but one
  // empty field for 1 column, so the column count decides.
  const Case cases[] = {
      {"plain fields", "1\tabc\t2.5\n", 3, Fields{"1", "abc", "2.5"}},
      {"NULL and an empty text", "\\N\t\t\\N\n", 3, Fields{std::nullopt, "", std::nullopt}},
      {"the text \\N itself", "\\\\N\n", 1, Fields{"\\N"}},
      {"control characters", "a\\tb\\nc\\rd\\be\\ff\\vg\n", 1, Fields{"a\tb\nc\rd\be\ff\vg"}},
      {"a backslash", "back\\\\slash\n", 1, Fields{"back\\slash"}},
      {"octal and hex", "\\101\\x42\\7\\x4g\n", 1, Fields{"AB\x07\x04g"}},
      {"other characters stand for themselves", "\\q\\.\n", 1, Fields{"q."}},
      {"UTF-8 passes through", "नमस्ते\t👩‍👩‍👧\n", 2, Fields{"नमस्ते", "👩‍👩‍👧"}},
      {"no line feed", "a\tb", 2, Fields{"a", "b"}},
      {"long fields, read a word at a time", "0123456789abcdef\\t0123456789\t0123456789abcdef\\\\\n", 2,
       Fields{"0123456789abcdef\t0123456789", "0123456789abcdef\\"}},
      {"a row of no columns", "\n", 0, Fields{}},
      {"one empty text", "\n", 1, Fields{""}},
      {"too few fields", "a\n", 2, std::nullopt},
      {"too many fields", "a\tb\tc\n", 2, std::nullopt},
      {"cells where none are", "a\n", 0, std::nullopt},
  };
  // The whole optional is compared, so a rejected row must be nullopt and an accepted one must
  // match field for field.
  for (const Case& c : cases) EXPECT_EQ(read(c.line, c.columns), c.fields) << c.label;
}

// The row is reused: an escaped field of an earlier row leaves nothing behind.
TEST(CopyTextRow, AReusedRowHoldsOnlyItsOwnFields) {
  fw::pg::CopyTextRow row;
  // The first row's escaped field has to be decoded, unlike the plain fields of the second row,
  // which are read next.
  ASSERT_TRUE(row.read("a\\tlong escaped field\tx\n", 2));
  const std::string next = "b\t\\N\n";
  ASSERT_TRUE(row.read(next, 2));
  EXPECT_EQ(row.text(0), "b");
  EXPECT_TRUE(row.is_null(1));
  // A NULL field reads as empty text rather than as leftover text from the earlier row.
  EXPECT_EQ(row.text(1), "");
}

}  // namespace
