// The one rule for characters on their way to a terminal, and the cells each takes.
#include "platform/utf8/on_terminal.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <string>
#include <vector>

namespace utf8 {
namespace {

// Each case gives the cells a code point takes once the on_terminal rule is applied. A replaced
// character counts as the U+FFFD put in its place and a tab as one blank, so both come to 1. A
// dropped bidi control counts 0. For example, unassigned U+0378 comes out as 1.
TEST(CellWidth, AsGlibcCountsThem) {
  struct Case {
    char32_t c;
    int width;
    const char* what;
  };
  const std::vector<Case> cases = {
      {U'a', 1, "ASCII"},
      {0x093E, 1, "Devanagari vowel sign AA, a spacing mark"},
      {0x093F, 1, "Devanagari vowel sign I"},
      {0x09BE, 1, "Bengali vowel sign AA"},
      {0x0BBF, 1, "Tamil vowel sign I"},
      {0x094D, 0, "Devanagari virama"},
      {0x0600, 1, "Arabic number sign"},
      {0x0605, 1, "Arabic number mark above"},
      {0x1100, 2, "Hangul leading consonant"},
      {0x1160, 0, "Hangul vowel filler"},
      {0x11A8, 0, "Hangul final consonant"},
      {0x11FF, 0, "last Hangul final consonant"},
      {0xAC00, 2, "precomposed Hangul syllable"},
      {0x4E2D, 2, "CJK ideograph"},
      {0x1F468, 2, "emoji"},
      {0x1F3FD, 2, "emoji modifier: an emoji of its own"},
      {0x200D, 0, "zero-width joiner"},
      {0xFE0F, 0, "variation selector 16"},
      {0x0301, 0, "combining acute"},
      {0x00AD, 1, "soft hyphen"},
      {0x2500, 1, "box drawing"},
      {0x0378, 1, "unassigned: replaced by U+FFFD, 1 cell"},
      {U'\n', 1, "a line feed: replaced"},
      {U'\t', 1, "a tab: a blank"},
      {0x202E, 0, "bidi override: dropped"},
  };
  // Streaming the description into the failure message makes a failing case name itself among the
  // many in the table.
  for (const auto& c : cases) EXPECT_EQ(cell_width(c.c), c.width) << c.what;
}

// on_terminal puts each code point into one of four outcomes: shown as it is, blank, replaced by
// U+FFFD, or dropped with nothing written.
TEST(OnTerminal, WhatMayReachTheTerminal) {
  EXPECT_EQ(on_terminal(U'a'), OnTerminal::shown);
  EXPECT_EQ(on_terminal(0x093F), OnTerminal::shown);
  EXPECT_EQ(on_terminal(0xFFFD), OnTerminal::shown);
  EXPECT_EQ(on_terminal(U'\t'), OnTerminal::blank);
  // The list mixes C0 and C1 controls, DEL, the line and paragraph separators, an unassigned code
  // point, noncharacters, a surrogate and the last code point. Every one of them must come out
  // replaced, not dropped.
  for (char32_t c : {0x00, 0x0A, 0x0D, 0x1B, 0x7F, 0x85, 0x9B, 0x2028, 0x2029, 0x0378, 0xFFFE,
                     0xFDD0, 0xD800, 0x10FFFF})
    EXPECT_EQ(on_terminal(c), OnTerminal::replaced) << std::hex << static_cast<unsigned>(c);
  // Both ranges are walked inclusively, so each endpoint of the embedding/override controls and of
  // the isolate controls is checked as dropped.
  for (char32_t c = 0x202A; c <= 0x202E; ++c) EXPECT_EQ(on_terminal(c), OnTerminal::dropped);
  for (char32_t c = 0x2066; c <= 0x2069; ++c) EXPECT_EQ(on_terminal(c), OnTerminal::dropped);
}

// The table copies glibc's wcwidth: where the running glibc has a C.UTF-8 locale, every
// code point must agree, or the table is out of date.
TEST(CellWidth, TheTableIsTheRunningGlibcs) {
  // newlocale builds a separate locale object from scratch, so the process-wide locale is left as
  // it was.
  locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // Without a UTF-8 locale, wcwidth would answer for another encoding and the comparison would
  // mean nothing, so the test skips instead of failing.
  if (utf8_locale == static_cast<locale_t>(0)) GTEST_SKIP() << "no C.UTF-8 locale here";
  // uselocale switches only this thread, so wcwidth reads wide characters as Unicode. The old
  // locale is kept to restore it below.
  const locale_t before = uselocale(utf8_locale);
  std::vector<std::string> differ;
  // char32_t can hold 0x110000, so the loop ends after U+10FFFF without wrapping. Surrogates are
  // compared too.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const int glibc = ::wcwidth(static_cast<wchar_t>(c));
    // The raw table (wcwidth_of) is compared, not cell_width, so glibc's -1 answers must match as
    // well. Only the first 20 differences are kept, but the scan still runs to the end.
    if (glibc != wcwidth_of(c) && differ.size() < 20) {
      char text[64];
      std::snprintf(text, sizeof text, "U+%04X: glibc %d, table %d", static_cast<unsigned>(c),
                    glibc, wcwidth_of(c));
      differ.emplace_back(text);
    }
  }
  // The previous locale is put back before freeing, because the freed locale must no longer be in
  // use on this thread.
  uselocale(before);
  freelocale(utf8_locale);
  std::string list;
  for (const auto& d : differ) list += "\n  " + d;
  EXPECT_TRUE(differ.empty()) << "the table was made from glibc " << width_table_glibc_version()
                              << "; run scripts/generate-cell-widths on this one:" << list;
}

}  // namespace
}  // namespace utf8
