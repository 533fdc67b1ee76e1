/*
 * These tests cover the UTF-8 layer. utf8::read classifies the single sequence at one position as
 * whole, bad or cut off, and reports the code point and how many bytes it took.
 * decode_all_replacing and decode_replacing turn bytes into code points and put U+FFFD where the
 * bytes fail. is_valid accepts only well-formed text. append encodes a code point, writing U+FFFD
 * for surrogates and values past U+10FFFF. maximal_subpart gives the length of the well-formed
 * start of a sequence.
 */
#include "platform/utf8/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using utf8::Form;

// size is the number of bytes read: the full length for a whole sequence, 1 for a bad one, and the
// number of bytes present for a cut-off one.
struct ReadCase {
  std::string bytes;
  Form form;
  char32_t code_point;
  std::size_t size;
};

TEST(Utf8Read, ClassifiesEachKindOfSequence) {
  // Only the end of the text makes a sequence cut off. "\xE2\x82" alone reads as cut_off with size
  // 2, but the same bytes followed by "A" read as bad with size 1. "\xE0\x80" is bad even at the
  // end, because no valid three-byte sequence starts that way.
  const std::vector<ReadCase> cases = {
      {"A", Form::whole, U'A', 1},
      {std::string(1, '\0'), Form::whole, 0, 1},
      {"\xC3\xA9", Form::whole, 0xE9, 2},
      {"\xE2\x82\xAC", Form::whole, 0x20AC, 3},
      {"\xF0\x9F\x98\x80", Form::whole, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", Form::whole, 0x10FFFF, 4},
      {"\xEF\xBF\xBD", Form::whole, 0xFFFD, 3},
      // overlong forms
      {"\xC0\xAF", Form::bad, 0xFFFD, 1},
      {"\xC1\xBF", Form::bad, 0xFFFD, 1},
      {"\xE0\x80\xAF", Form::bad, 0xFFFD, 1},
      {"\xF0\x8F\xBF\xBF", Form::bad, 0xFFFD, 1},
      // surrogates and values past U+10FFFF
      {"\xED\xA0\x80", Form::bad, 0xFFFD, 1},
      {"\xED\xBF\xBF", Form::bad, 0xFFFD, 1},
      {"\xF4\x90\x80\x80", Form::bad, 0xFFFD, 1},
      {"\xF5\x80\x80\x80", Form::bad, 0xFFFD, 1},
      {"\xFF", Form::bad, 0xFFFD, 1},
      // a stray continuation byte, a lead followed by a non-continuation
      {"\x80", Form::bad, 0xFFFD, 1},
      {"\xC3"
       "A",
       Form::bad, 0xFFFD, 1},
      {"\xE2\x82"
       "A",
       Form::bad, 0xFFFD, 1},
      // cut short by the end of the text: how many bytes were there
      {"\xC3", Form::cut_off, 0xFFFD, 1},
      {"\xE2\x82", Form::cut_off, 0xFFFD, 2},
      {"\xF0\x9F\x98", Form::cut_off, 0xFFFD, 3},
      // a start that is already wrong is bad, not cut off
      {"\xE0\x80", Form::bad, 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    // The printed bytes are attached to every failure in this iteration, since the raw input is
    // otherwise hard to spot.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const auto s = utf8::read(c.bytes, 0);
    EXPECT_EQ(s.form, c.form);
    EXPECT_EQ(s.code_point, c.code_point);
    EXPECT_EQ(s.size, c.size);
  }
}

// Position 2 lands on the continuation byte of the two-byte character. read does not step back to
// its lead byte, so it reports bad.
TEST(Utf8Read, ReadsFromTheGivenPositionOnly) {
  const std::string text = "a\xC3\xA9";
  EXPECT_EQ(utf8::read(text, 1).code_point, 0xE9u);
  EXPECT_EQ(utf8::read(text, 2).form, Form::bad);  // the continuation byte alone
}

TEST(Utf8DecodeReplacing, WellFormedSequences) {
  EXPECT_EQ(utf8::decode_all_replacing("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (std::vector<char32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(utf8::decode_all_replacing(
                "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
            (std::vector<char32_t>{0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}));
  EXPECT_TRUE(utf8::decode_all_replacing("").empty());
}

// decode_all_replacing moves on one byte after each failure. "a\xE2\x82" therefore yields two
// replacements, and "\xC3\xC3\xA9" yields one replacement and then the é that the second lead byte
// begins.
TEST(Utf8DecodeReplacing, EachBadByteIsOneReplacementCharacter) {
  constexpr char32_t R = utf8::REPLACEMENT_CHARACTER;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> expected;
  };
  const std::vector<Case> cases = {
      {"stray continuation", "\x80x", {R, 'x'}},
      {"invalid lead bytes", "\xC0\xC1\xF5\xFF", {R, R, R, R}},
      {"overlong two bytes", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x9F\xBF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"cut off at the end", "a\xE2\x82", {'a', R, R}},
      {"cut off by ASCII", "\xE2\x82;", {R, R, ';'}},
      {"lead then lead", "\xC3\xC3\xA9", {R, 0xE9}},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::decode_all_replacing(c.bytes), c.expected) << c.name;
  // read reports this cut-off sequence as size 3, but decode_replacing consumes only one byte for
  // its replacement.
  EXPECT_EQ(utf8::decode_replacing("\xF0\x9F\x98", 0).size, 1u);
}

// The rejected inputs are a cut-off sequence, a surrogate, and the two-byte overlong form of NUL.
TEST(Utf8Valid, AcceptsOnlyWellFormedText) {
  EXPECT_TRUE(utf8::is_valid(""));
  EXPECT_TRUE(utf8::is_valid("plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(utf8::is_valid("cut \xE2\x82"));
  EXPECT_FALSE(utf8::is_valid("\xED\xA0\x80"));
  EXPECT_FALSE(utf8::is_valid("\xC0\x80"));
}

TEST(Utf8Append, EncodesEveryLengthAndReplacesNonCharacters) {
  // The pairs sit on each boundary where the encoded length changes (0x7F/0x80, 0x7FF/0x800,
  // 0xFFFF/0x10000) plus the maximum. A surrogate and 0x110000 both come out as the three bytes of
  // U+FFFD.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [c, bytes] : cases) {
    std::string out;
    utf8::append(out, c);
    EXPECT_EQ(out, bytes) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace

// One U+FFFD per maximal subpart: the well-formed start before the byte that breaks it.
TEST(Utf8, MaximalSubpartIsTheWellFormedStart) {
  // Worked cases: a sequence cut by "A" or by the end counts its valid start, 2 for "\xE2\x82". A
  // sequence that is wrong from its second byte counts 1. A whole sequence counts its own length,
  // 3.
  struct Case {
    const char* text;
    std::size_t size;
  };
  const Case cases[] = {
      {"\xE2\x82\x41", 2},  // cut by the A
      {"\xE2\x82", 2},      // cut by the end
      {"\xF0\x9F\x98\x41", 3},
      {"\x80\x80", 1},      // a lone continuation
      {"\xE0\x80\x80", 1},  // overlong from its second byte
      {"\xED\xA0\x80", 1},  // a surrogate
      {"\xF4\x90\x80", 1},  // beyond U+10FFFF
      {"\xC0\xAF", 1},
      {"\xFF", 1},
      {"\xE2\x82\xAC", 3},  // whole: its own size
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::maximal_subpart(c.text, 0), c.size) << c.text;
}
