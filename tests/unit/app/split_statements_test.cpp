/*
 * Tests split_statements, which cuts SQL at semicolons standing outside quoted identifiers, string
 * constants, line and block comments and dollar-quoted bodies. It returns the pieces untrimmed and
 * drops any that are blank by Unicode White_Space. A case table pins each scanning rule, and a
 * timing test guards against slow matching of long dollar tags. A randomized test compares the
 * function with reference_split, a slow code-point-level restatement of the same rules, over
 * inputs built from awkward fragments.
 */
#include "app/split_statements.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "app/unicode_text.hpp"
#include "platform/utf8/utf8.hpp"

namespace fw {
namespace {

using Statements = std::vector<std::string>;

// name labels a failing row; expected lists the surviving pieces in input order.
struct SplitCase {
  const char* name;
  std::string sql;
  Statements expected;
};

TEST(SplitStatements, Cases) {
  const std::vector<SplitCase> cases = {
      // Plain splitting and blank pieces.
      {"empty", "", {}},
      {"only blanks and semicolons", " ;\n;\t;\xE3\x80\x80;", {}},
      {"two statements", "SELECT 1; SELECT 2;", {"SELECT 1", " SELECT 2"}},
      {"no final semicolon", "SELECT 1;SELECT 2", {"SELECT 1", "SELECT 2"}},
      {"line feed after semicolon", "SELECT 1;\nSELECT 2", {"SELECT 1", "\nSELECT 2"}},
      {"untrimmed", "  a  ;  b  ", {"  a  ", "  b  "}},
      // Quoted identifiers.
      {"semicolon in double quotes", "SELECT \"a;b\"; x", {"SELECT \"a;b\"", " x"}},
      {"doubled double quote", "SELECT \"a\"\";\"; x", {"SELECT \"a\"\";\"", " x"}},
      {"unterminated double quote", "SELECT \"a; b; c", {"SELECT \"a; b; c"}},
      // String constants.
      {"semicolon in single quotes", "SELECT 'a;b'; x", {"SELECT 'a;b'", " x"}},
      {"doubled single quote", "SELECT 'it''s;'; x", {"SELECT 'it''s;'", " x"}},
      {"quote pair at the very end", "SELECT '''", {"SELECT '''"}},
      {"backslash does not escape", "SELECT 'a\\'; x", {"SELECT 'a\\'", " x"}},
      {"unterminated single quote", "SELECT 'a; b; c", {"SELECT 'a; b; c"}},
      {"empty string then split", "SELECT '';x", {"SELECT ''", "x"}},
      // Line comments.
      {"line comment ends at line feed",
       "SELECT 1 -- note;\n; SELECT 2",
       {"SELECT 1 -- note;\n", " SELECT 2"}},
      {"carriage return does not end it", "a -- x\r; b\n;c", {"a -- x\r; b\n", "c"}},
      {"line comment without line feed", "a -- x; y", {"a -- x; y"}},
      {"lone dash", "SELECT 1-2; x", {"SELECT 1-2", " x"}},
      {"trailing dash", "SELECT 1;-", {"SELECT 1", "-"}},
      {"comment only after last semicolon", "SELECT 1; -- done", {"SELECT 1", " -- done"}},
      {"dashes in a string", "SELECT '--'; x", {"SELECT '--'", " x"}},
      {"quote inside a line comment", "a -- it's\n; b", {"a -- it's\n", " b"}},
      // Block comments.
      {"semicolon in block comment", "a /* ; */; b", {"a /* ; */", " b"}},
      {"block comment does not nest", "a /* /* */ ; */ b", {"a /* /* */ ", " */ b"}},
      {"slash star slash is not a comment", "a /*/ ; */; b", {"a /*/ ; */", " b"}},
      {"unterminated block comment", "a /* ; b", {"a /* ; b"}},
      {"lone slash", "SELECT 4/2; x", {"SELECT 4/2", " x"}},
      {"trailing slash", "x;/", {"x", "/"}},
      {"block comment only", "x; /* c */", {"x", " /* c */"}},
      // Dollar quoting.
      {"empty tag", "SELECT $$a;b$$; SELECT 2", {"SELECT $$a;b$$", " SELECT 2"}},
      {"named tag", "DO $fn$ BEGIN; END; $fn$; x", {"DO $fn$ BEGIN; END; $fn$", " x"}},
      {"other tag inside body", "$a$ $b$; $a$;x", {"$a$ $b$; $a$", "x"}},
      {"tag is case-sensitive", "$a$ ; $A$ ; x", {"$a$ ; $A$ ; x"}},
      {"delimiter right after opener", "$a$$a$;x", {"$a$$a$", "x"}},
      {"four dollars", "$$$$;x", {"$$$$", "x"}},
      {"three dollars never close", "$$$;x", {"$$$;x"}},
      {"positional parameter", "SELECT $1; SELECT 2", {"SELECT $1; SELECT 2"}},
      {"two parameters", "SELECT $1, $2; SELECT 3", {"SELECT $1, $2; SELECT 3"}},
      {"dollar in an identifier", "SELECT a$b; x", {"SELECT a$b; x"}},
      {"tag with blanks and semicolons", "$ a;b $x; $ a;b $; y", {"$ a;b $x; $ a;b $", " y"}},
      {"unterminated body", "$q$ a; b", {"$q$ a; b"}},
      {"dollar in quotes is plain", "SELECT '$'; x", {"SELECT '$'", " x"}},
      {"dollar in comment is plain", "a -- $\n; b /* $ */; c", {"a -- $\n", " b /* $ */", " c"}},
      {"quotes inside body", "$$ ' \" -- /* $$; x", {"$$ ' \" -- /* $$", " x"}},
      {"repeated prefix in body", "$ab$ $a $ab $ab$;x", {"$ab$ $a $ab $ab$", "x"}},
      {"non-ASCII tag", "$\xC3\xA9$ ; $\xC3\xA9$;x", {"$\xC3\xA9$ ; $\xC3\xA9$", "x"}},
      // Non-ASCII and bad bytes.
      {"non-ASCII text",
       "SELECT '\xC3\xA9\xF0\x9F\x98\x80';\xC3\xA9",
       {"SELECT '\xC3\xA9\xF0\x9F\x98\x80'", "\xC3\xA9"}},
      {"Unicode blanks are blank", "a;\xC2\xA0\xE2\x80\xA8\xC2\x85;b", {"a", "b"}},
      {"zero width space is not blank", "a;\xE2\x80\x8B;b", {"a", "\xE2\x80\x8B", "b"}},
      {"bad bytes copied through", "\xFF;\xE2\x82;x\x80", {"\xFF", "\xE2\x82", "x\x80"}},
      {"bad byte does not hide a quote", "'\xE2';x", {"'\xE2'", "x"}},
      {"bad byte in a tag", "$\xFF$;$\xFF$;x", {"$\xFF$;$\xFF$", "x"}},
      {"bad byte matches U+FFFD in a tag",
       "$\xFF$;$\xEF\xBF\xBD$;x",
       {"$\xFF$;$\xEF\xBF\xBD$", "x"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split_statements(c.sql), c.expected) << c.name;
}

TEST(SplitStatements, LongDollarBodyIsLinear) {
  // A long tag and a body full of near matches: a position-by-position comparison would
  // take billions of steps here.
  const std::string tag(5000, 't');
  // Opens a body whose delimiter is "$" plus 5000 't' plus "$".
  std::string sql = "SELECT $" + tag + "$";
  // Each near match is "$" and 4999 't' followed by "x;". It shares a 5000-character prefix with
  // the delimiter at many start positions but never equals it, and its semicolons must not split.
  for (int i = 0; i < 200; ++i) sql += "$" + tag.substr(1) + "x;";
  // Only this closer ends the first statement, so exactly two pieces remain, the second being "
  // SELECT 2".
  sql += "$" + tag + "$; SELECT 2";
  const auto started = std::chrono::steady_clock::now();
  const Statements got = split_statements(sql);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], " SELECT 2");
  EXPECT_LT(took, std::chrono::seconds(5));
}

// A direct, slow reading of the scanning rules over decoded characters, to compare against.
Statements reference_split(const std::string& sql) {
  // cp holds decoded code points, with bad bytes replaced. offset holds the byte where each one
  // starts, so index ranges map back to the original bytes, bad ones included.
  std::vector<char32_t> cp;
  std::vector<std::size_t> offset;
  for (std::size_t pos = 0; pos < sql.size();) {
    const utf8::Char c = utf8::decode_replacing(sql, pos);
    cp.push_back(c.code_point);
    offset.push_back(pos);
    pos += c.size;
  }
  // A sentinel entry, so that offset[n] exists for finish(n).
  offset.push_back(sql.size());
  const std::size_t n = cp.size();
  Statements out;
  std::size_t start = 0, i = 0;
  // Takes the bytes from code point start up to, but not including, end. The piece is kept
  // untrimmed, and only if it is non-blank once trimmed.
  const auto finish = [&](std::size_t end) {
    std::string piece = sql.substr(offset[start], offset[end] - offset[start]);
    if (!trim_white_space(piece).empty()) out.push_back(piece);
  };
  while (i < n) {
    const char32_t c = cp[i];
    // There is no escape handling: a doubled quote closes and reopens at once, staying in the same
    // piece. An unterminated identifier runs to the end.
    if (c == '"') {
      ++i;
      while (i < n && cp[i] != '"') ++i;
      if (i < n) ++i;
    } else if (c == '\'') {
      ++i;
      while (i < n) {
        if (cp[i] == '\'') {
          // '' inside a string is a quote character, not the end. A backslash has no meaning here.
          if (i + 1 < n && cp[i + 1] == '\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
    } else if (c == '-' && i + 1 < n && cp[i + 1] == '-') {
      // Only a line feed ends the comment, not a carriage return. The line feed itself is scanned
      // normally afterwards.
      i += 2;
      while (i < n && cp[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && cp[i + 1] == '*') {
      i += 2;
      while (i < n && !(cp[i] == '*' && i + 1 < n && cp[i + 1] == '/')) ++i;
      i = i < n ? i + 2 : n;
    } else if (c == '$') {
      // The tag runs to the next '$' and may hold anything, including digits, blanks and
      // semicolons. With no second '$' the loop stops and finish(n) takes everything, as in
      // "SELECT $1; SELECT 2".
      const std::size_t open = i++;
      while (i < n && cp[i] != '$') ++i;
      if (i == n) break;
      ++i;
      // The delimiter includes both dollars. For example, "$a$" must reappear exactly, and case
      // matters.
      const std::vector<char32_t> delim(cp.begin() + open, cp.begin() + i);
      bool found = false;
      // The search starts right after the opener, so "$a$$a$" closes at once and "$$$$" is one
      // empty body. "$$$" leaves only "$" after "$$" and never closes.
      for (; i + delim.size() <= n; ++i) {
        if (std::equal(delim.begin(), delim.end(), cp.begin() + i)) {
          i += delim.size();
          found = true;
          break;
        }
      }
      // An unclosed body swallows the rest of the text.
      if (!found) i = n;
    } else if (c == ';') {
      finish(i);
      // The top-level semicolon belongs to neither piece: the next piece starts after it.
      start = ++i;
    } else {
      ++i;
    }
  }
  finish(n);
  return out;
}

TEST(SplitStatements, RandomInputsGiveInOrderNonBlankSlices) {
  // ";" appears twice so semicolons are picked twice as often. The fragments include partial
  // comment and dollar markers, invalid bytes and U+FFFD.
  const std::vector<std::string> pieces = {
      ";",
      ";",
      " ",
      "\n",
      "\r",
      "x",
      "SELECT",
      "'",
      "''",
      "\"",
      "-",
      "--",
      "/",
      "*",
      "/*",
      "*/",
      "$",
      "$$",
      "$a$",
      "a",
      "\\",
      "1",
      "\xC3\xA9",
      "\xF0\x9F\x98\x80",
      "\xE3\x80\x80",
      "\xFF",
      "\xE2\x82",
      "\x80",
      "\xEF\xBF\xBD",
      "\t",
  };
  // A fixed seed, so every run checks the same inputs.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string sql;
    // Each input joins 0 to 40 random fragments.
    for (int k = length(rng); k > 0; --k) sql += pieces[pick(rng)];
    const Statements got = split_statements(sql);
    std::size_t cursor = 0;
    for (const std::string& s : got) {
      ASSERT_FALSE(trim_white_space(s).empty()) << sql;
      // Pieces must appear in order without overlapping. Equality with reference_split then pins
      // their exact content.
      const std::size_t at = sql.find(s, cursor);
      ASSERT_NE(at, std::string::npos) << sql;
      cursor = at + s.size();
    }
    ASSERT_EQ(got, reference_split(sql)) << sql;
  }
}

}  // namespace
}  // namespace fw
