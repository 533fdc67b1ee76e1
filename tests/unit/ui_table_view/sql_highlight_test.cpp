/*
 * Tests SQL colouring: the shape of the keyword table, the spans highlight_sql makes for single
 * lines, and editor_lines, which splits text at line feeds and ends the last line with a cursor
 * span. toks turns a Line into comparable Tok values and checks that each span sets only a
 * foreground colour, plus bold where bold is used. The one-word helpers name the colour each kind
 * of token must carry. Two tests with fixed random seeds check properties over many generated
 * inputs: that the spans rejoin into the input, and that colouring only the visible part renders
 * the same cells as colouring everything.
 */
#include "ui/table_view/sql_highlight.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/widgets/paragraph.hpp"
#include "ui/palette.hpp"

namespace fw::ui {
namespace {

using fw::widgets::Color;

// One coloured piece of a line. The defaulted == lets whole vectors of tokens be compared in a
// single EXPECT_EQ.
struct Tok {
  std::string text;
  Color color;
  bool bold = false;
  bool operator==(const Tok&) const = default;
};

// Gives gtest a readable form for failures, printing the colour's kind, index and g fields as
// integers.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{\"" << t.text << "\" c" << int(t.color.kind) << ":" << int(t.color.index) << ":"
            << int(t.color.g) << (t.bold ? " bold" : "") << "}";
}

// The style checks run inside the conversion, so every highlighting test also checks that no span
// sets a background, an underline or removed modifiers.
std::vector<Tok> toks(const fw::widgets::Line& line) {
  std::vector<Tok> out;
  for (const auto& s : line.spans) {
    // Every span sets a foreground and nothing else but (for keywords) bold.
    EXPECT_TRUE(s.style.foreground.has_value()) << s.content;
    EXPECT_FALSE(s.style.background.has_value());
    EXPECT_FALSE(s.style.underline.has_value());
    EXPECT_TRUE(s.style.removed.is_empty());
    EXPECT_TRUE(s.style.added.is_empty() || s.style.added == fw::widgets::Modifier::BOLD);
    out.push_back({s.content, s.style.foreground.value_or(Color{}),
                   s.style.added == fw::widgets::Modifier::BOLD});
  }
  return out;
}

// Keywords and operators share ACCENT and differ only in the bold flag.
Tok kw(std::string t) { return {std::move(t), ACCENT, true}; }
Tok gray(std::string t) { return {std::move(t), GRAY}; }
Tok dim(std::string t) { return {std::move(t), DARK_GRAY}; }
Tok op(std::string t) { return {std::move(t), ACCENT}; }
Tok num(std::string t) { return {std::move(t), YELLOW}; }
Tok str(std::string t) { return {std::move(t), GREEN}; }
Tok quoted(std::string t) { return {std::move(t), MAGENTA}; }

// Pins the table at 100 distinct entries made of uppercase letters and underscores, with fixed
// words at positions 0, 14, 82 and the end.
TEST(SqlKeywords, TableShape) {
  EXPECT_EQ(SQL_KEYWORDS.front(), "SELECT");
  EXPECT_EQ(SQL_KEYWORDS[14], "COLUMN");
  EXPECT_EQ(SQL_KEYWORDS[82], "UPSERT");
  EXPECT_EQ(SQL_KEYWORDS.back(), "DATABASE");
  std::set<std::string_view> unique(SQL_KEYWORDS.begin(), SQL_KEYWORDS.end());
  EXPECT_EQ(unique.size(), 100u);
  for (auto k : SQL_KEYWORDS)
    for (char c : k) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '_') << k;
}

TEST(HighlightSql, Tokens) {
  struct Case {
    std::string line;
    std::vector<Tok> want;
  };
  // Keywords match only whole words and ignore case ("Dense_Rank" matches, "selected" does not). A
  // doubled quote stays inside a string. An unclosed string or comment runs to the end of the
  // line. "--" inside a string is text. "<>" and "=>" come out as two operators, while "<=", "||",
  // "!=", "==" and "|=" are single ones. In "1e5" only "1" is a number. "é" is a span of its own.
  const std::vector<Case> cases = {
      {"select * from t",
       {kw("select"), gray(" "), gray("*"), gray(" "), kw("from"), gray(" "), gray("t")}},
      {"selected select1", {gray("selected"), gray(" "), gray("select1")}},
      {"row_number Dense_Rank", {kw("row_number"), gray(" "), kw("Dense_Rank")}},
      {"'it''s'", {str("'it''s'")}},
      {"x 'abc -- no", {gray("x"), gray(" "), str("'abc -- no")}},
      {"'a'b", {str("'a'"), gray("b")}},
      {"\"a\"b", {quoted("\"a\""), gray("b")}},
      {"\"a\\\"b", {quoted("\"a\\\""), gray("b")}},
      {"\"open", {quoted("\"open")}},
      {"a<>b", {gray("a"), op("<"), op(">"), gray("b")}},
      {"a<=b", {gray("a"), op("<="), gray("b")}},
      {"a||b", {gray("a"), op("||"), gray("b")}},
      {"a=>b!=c==d|=e",
       {gray("a"), op("="), op(">"), gray("b"), op("!="), gray("c"), op("=="), gray("d"), op("|="),
        gray("e")}},
      {"x--y", {gray("x"), dim("--y")}},
      {"a - b", {gray("a"), gray(" "), gray("-"), gray(" "), gray("b")}},
      {"a -", {gray("a"), gray(" "), gray("-")}},
      {"/* a", {dim("/* a")}},
      {"/*/ x */y", {dim("/*/ x */"), gray("y")}},
      {"a/b", {gray("a"), gray("/"), gray("b")}},
      {".5", {gray("."), num("5")}},
      {"1.2.3+4", {num("1.2.3"), gray("+"), num("4")}},
      {"1e5", {num("1"), gray("e5")}},
      {"$1", {gray("$"), num("1")}},
      {"café", {gray("caf"), gray("é")}},
      {"_tmp", {gray("_tmp")}},
      {"f(a, b);",
       {gray("f"), dim("("), gray("a"), dim(","), gray(" "), gray("b"), dim(")"), dim(";")}},
      {"s.t", {gray("s"), gray("."), gray("t")}},
      {"\tIN\r", {gray("\t"), kw("IN"), gray("\r")}},
      {"", {}},
  };
  // The line is streamed after a failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(toks(highlight_sql(c.line)), c.want) << c.line;
}

// Colour lives only in the spans; the Line keeps a default style and no alignment.
TEST(HighlightSql, LineItselfIsPlain) {
  auto line = highlight_sql("select 1");
  EXPECT_EQ(line.style, fw::widgets::Style{});
  EXPECT_FALSE(line.alignment.has_value());
}

// Whatever the line holds (bad UTF-8 included), the spans give it back unchanged.
TEST(HighlightSql, SpansJoinToTheLine) {
  // The alphabet includes a stray 0xff byte and a cut-off three-byte sequence, so invalid UTF-8 is
  // covered. The fixed seed keeps the 3000 lines, each 0 to 23 bytes long, the same on every run.
  const std::string alphabet = "ab_1.'\"-/*!<=>|(),; \tSELECTé\xff\xe2\x96";
  std::mt19937 rng(12345);
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    std::size_t len = rng() % 24;
    for (std::size_t i = 0; i < len; ++i) line += alphabet[rng() % alphabet.size()];
    std::string joined;
    for (const auto& s : highlight_sql(line).spans) {
      // No span may be empty, even for an empty or invalid line.
      EXPECT_FALSE(s.content.empty());
      joined += s.content;
    }
    ASSERT_EQ(joined, line);
  }
}

// A trailing line feed makes a second line that holds only the cursor.
TEST(EditorLines, SplitsAtLineFeedsAndEndsWithTheCursor) {
  auto cursor = fw::widgets::Span(std::string(CURSOR_BLOCK), fg(ACCENT));
  auto lines = editor_lines("a\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(toks(lines[0]), std::vector<Tok>{gray("a")});
  ASSERT_EQ(lines[1].spans.size(), 1u);
  EXPECT_EQ(lines[1].spans[0], cursor);

  lines = editor_lines("/* x\n*/ select\n\n1");
  ASSERT_EQ(lines.size(), 4u);
  // The comment does not carry over to the next line.
  EXPECT_EQ(toks(lines[1]), (std::vector<Tok>{gray("*"), gray("/"), gray(" "), kw("select")}));
  // A blank line in the middle has no spans at all, and the cursor goes only on the last line.
  EXPECT_TRUE(lines[2].spans.empty());
  ASSERT_EQ(lines[3].spans.size(), 2u);
  EXPECT_EQ(lines[3].spans[1], cursor);

  // "\r" is not a line break: the text stays one line, and "\r" is its own span after "x".
  lines = editor_lines("x\r");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].spans[1].content, "\r");
}

// Coloured only as far as an area can show, the text draws the same cells as when all
// of it is coloured: long lines of words cut in the middle of a keyword, strings and
// comments that run on, wide characters and combining marks.
TEST(EditorLines, ColouringWhatShowsDrawsTheSameCells) {
  // The pieces mix keywords, quotes and comment marks that can run on, a number, combining marks,
  // a wide character and an invalid byte.
  const std::vector<std::string> pieces = {
      "SELECT", "select", "transaction", "xy", " ", "  ", "'", "''", "\"", "--", "/*", "*/",
      "12.5", ";", "<=", "é", "e\u0301\u0301", "\u4e2d", "\n", "\xff"};
  std::mt19937 rng(2024);
  for (int n = 0; n < 400; ++n) {
    std::string text;
    const std::size_t count = 1 + rng() % 300;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& p = pieces[rng() % pieces.size()];
      // Line feeds are rare, so that lines run past the area.
      if (p == "\n" && rng() % 8 != 0) continue;
      text += p;
    }
    // The area ranges from 1 to 30 columns and 1 to 6 rows, and each text is tried without
    // wrapping, wrapped, and wrapped with trimming.
    const auto width = static_cast<std::uint16_t>(1 + rng() % 30);
    const auto height = static_cast<std::uint16_t>(1 + rng() % 6);
    const std::optional<fw::widgets::Wrap> wraps[] = {fw::widgets::Wrap{false}, fw::widgets::Wrap{true},
                                                  std::nullopt};
    for (const auto& wrap : wraps) {
      fw::widgets::Paragraph p;
      p.wrap = wrap;
      const fw::widgets::Rect area{0, 0, width, height};
      p.text = fw::widgets::Text(editor_lines(text));
      fw::widgets::Buffer whole(area);
      p.render(area, whole);
      // The second pass passes the height and a callback that returns p.reach for each line, so
      // editor_lines can colour only what fits. The two buffers must then match cell for cell.
      p.text = fw::widgets::Text(editor_lines(text, height, [&](std::string_view line) {
        return p.reach(line, width, height);
      }));
      fw::widgets::Buffer shown(area);
      p.render(area, shown);
      ASSERT_TRUE(shown.content() == whole.content())
          << ::testing::PrintToString(shown.lines()) << " against "
          << ::testing::PrintToString(whole.lines()) << " for " << ::testing::PrintToString(text) << " at " << width
                              << "x" << height << (wrap ? wrap->trim ? " trimmed" : " wrapped" : "");
    }
  }
}

}  // namespace
}  // namespace fw::ui
