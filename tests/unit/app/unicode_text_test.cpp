/*
 * Tests the Unicode text helpers. is_unicode_white_space is checked against the White_Space
 * property and against neighbours and look-alikes such as zero width space and the byte order
 * mark. trim_white_space and is_blank trim whole code points from both ends and treat invalid
 * bytes as non-blank. first_code_points and code_point_count count each complete character, or
 * each invalid byte, as one unit and never return part of a character.
 */
#include "app/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

TEST(UnicodeWhiteSpace, ExactlyTheWhiteSpaceProperty) {
  const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                       0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                       0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : white)
    EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
  // Neighbours and look-alikes that are not White_Space.
  const std::vector<char32_t> other = {0x00,   0x08,   0x0E,   0x1C,   0x1F,   0x21,
                                       0x84,   0x86,   0x9F,   0xA1,   0x180E, 0x1FFF,
                                       0x200B, 0x200D, 0x2027, 0x202A, 0x205E, 0x2060,
                                       0x2FFF, 0x3001, 0xFEFF, 0xFFFD, 'a'};
  for (char32_t c : other)
    EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(TrimWhiteSpace, TrimsBothEndsByCodePoint) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"\xE3\x80\x80", ""},  // ideographic space only
      {"  SELECT 1 \n", "SELECT 1"},
      {"\xC2\xA0"
       "a b\xE2\x80\xA8",
       "a b"},                                                     // NBSP, line separator
      {"\xC2\x85x\xE2\x80\x8A", "x"},                              // NEL, hair space
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero width space stays
      {" \xFF ", "\xFF"},                                          // bad byte is not blank
      {" \xE2\x80", "\xE2\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
  EXPECT_TRUE(is_blank(" \xE3\x80\x80\n"));
  // "--" starts a SQL comment but is not white space, so the text is not blank.
  EXPECT_FALSE(is_blank(" -- "));
}

TEST(FirstCodePoints, NeverCutsACharacter) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
  EXPECT_EQ(first_code_points(text, 0), "");
  EXPECT_EQ(first_code_points(text, 1), "a");
  EXPECT_EQ(first_code_points(text, 2), "a\xC3\xA9");
  EXPECT_EQ(first_code_points(text, 3), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(first_code_points(text, 4), text);
  EXPECT_EQ(first_code_points(text, 100), text);
  EXPECT_EQ(first_code_points("\xE2\x82x", 2), "\xE2\x82");  // bad bytes count one each

  std::string long_text;
  // Each euro sign is three bytes, so 120 characters are exactly 360 bytes.
  for (int i = 0; i < 200; ++i) long_text += "\xE2\x82\xAC";
  EXPECT_EQ(first_code_points(long_text, 120), long_text.substr(0, 360));
  EXPECT_EQ(code_point_count(long_text), 200u);
}

}  // namespace
}  // namespace fw
