/*
 * These tests cover Terminal's drawing path. A draw callback fills the Frame's buffer, the
 * Terminal compares it with the previous frame, and only the differences reach the backend. The
 * AnsiOutput fixture points an AnsiBackend at a temporary file, so each test compares the exact
 * escape bytes, with take() returning only bytes added since its last call. The cases cover SGR
 * changes, explicit cursor placement after non-ASCII cells, full redraws after forget_screen or a
 * resize, and hiding and showing the cursor. One case replays the output through a
 * ClusteringTerminal to prove no stale cell survives. A TestBackend case counts cell updates.
 */
#include "platform/widgets/terminal.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "clustering_terminal.hpp"
#include "expect.hpp"
#include "platform/widgets/paragraph.hpp"

namespace fw::widgets {
namespace {

using testing::ACCENT;

// An AnsiBackend writing into a temporary file, so tests see the exact bytes.
class AnsiOutput : public ::testing::Test {
 protected:
  // Each test gets a fresh, empty temporary file, which std::fclose removes again in TearDown.
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override { std::fclose(file_); }

  std::unique_ptr<AnsiBackend> backend(std::uint16_t w, std::uint16_t h) {
    return std::make_unique<AnsiBackend>(fileno(file_), Rect{0, 0, w, h});
  }
  // Bytes written since the last call.
  std::string take() {
    // lseek to the end gives the total number of bytes written so far. pread then reads from read_
    // without needing the file position.
    const long end = ::lseek(fileno(file_), 0, SEEK_END);
    std::string out(static_cast<std::size_t>(end - read_), '\0');
    ::pread(fileno(file_), out.data(), out.size(), read_);
    read_ = end;
    return out;
  }

  std::FILE* file_ = nullptr;
  // read_ is the offset up to which bytes have already been handed out by take().
  long read_ = 0;
};

void text_at(Frame& f, std::uint16_t x, std::uint16_t y, const std::string& s, Style st = {}) {
  f.buffer().set_string(x, y, s, st);
}

// First frame: a move to row 1 column 1 (one-based), the blue run "hello", a jump to 2;3, the red
// "a", a reset and one cursor hide. The same frame again writes nothing. Changing one cell writes
// only that cell, without hiding the cursor again.
TEST_F(AnsiOutput, UnchangedFrameWritesNothingAndOneCellChangeOnlyThatCell) {
  Terminal t(backend(10, 3));
  auto frame = [](char c) {
    return [c](Frame& f) {
      text_at(f, 0, 0, "hello", Style{}.fg(Color::BLUE));
      text_at(f, 2, 1, std::string(1, c), Style{}.fg(Color::RED));
    };
  };
  t.draw(frame('a'));
  const std::string first = take();
  // One colour change for the whole run, then back to defaults; the cursor is hidden once.
  EXPECT_EQ(first, "\x1b[1;1H\x1b[38;5;4mhello\x1b[2;3H\x1b[38;5;1ma\x1b[0m\x1b[?25l");

  t.draw(frame('a'));
  EXPECT_EQ(take(), "");

  t.draw(frame('b'));
  EXPECT_EQ(take(), "\x1b[2;3H\x1b[38;5;1mb\x1b[0m");
}

TEST_F(AnsiOutput, ColoursAndModifiers) {
  struct Case {
    const char* name;
    Style style;
    std::string sgr;
  };
  const std::vector<Case> cases = {
      {"named foreground", Style{}.fg(Color::GRAY), "\x1b[38;5;7m"},
      {"rgb foreground", Style{}.fg(ACCENT), "\x1b[38;2;0;230;118m"},
      {"rgb background", Style{}.bg(Color::rgb(24, 24, 32)), "\x1b[48;2;24;24;32m"},
      {"named background", Style{}.bg(Color::DARK_GRAY), "\x1b[48;5;8m"},
      {"underline colour", Style{}.underlined().underline_color(ACCENT), "\x1b[4;58;2;0;230;118m"},
      {"named underline colour", Style{}.underline_color(Color::BLUE), "\x1b[58;5;4m"},
      {"bold italic reversed", Style{}.bold().italic().reversed(), "\x1b[1;3;7m"},
  };
  for (const auto& c : cases) {
    // Each case gets a new Terminal, and take() throws away whatever was written before the draw
    // under test.
    Terminal t(backend(3, 1));
    take();
    t.draw([&](Frame& f) { text_at(f, 0, 0, "x", c.style); });
    EXPECT_EQ(take(), "\x1b[1;1H" + c.sgr + "x\x1b[0m\x1b[?25l") << c.name;
  }
}

// Only the differences are sent at each step: a sends bold and blue. b adds just italic (3). c
// turns only bold off (22). d turns italic off and dim on (23;2). The closing reset clears
// everything.
TEST_F(AnsiOutput, OnlyDifferingAttributesAreSent) {
  Terminal t(backend(4, 1));
  t.draw([](Frame& f) {
    text_at(f, 0, 0, "a", Style{}.fg(Color::BLUE).bold());
    text_at(f, 1, 0, "b", Style{}.fg(Color::BLUE).bold().italic());
    text_at(f, 2, 0, "c", Style{}.fg(Color::BLUE).italic());  // bold off
    text_at(f, 3, 0, "d", Style{}.fg(Color::BLUE).add_modifier(Modifier::DIM));
  });
  EXPECT_EQ(take(), "\x1b[1;1H\x1b[1;38;5;4ma\x1b[3mb\x1b[22mc\x1b[23;2md\x1b[0m\x1b[?25l");
}

// The cell after one holding anything but printable ASCII is written at a cursor placed
// explicitly: the column (CHA) after a single code point or after several that leave
// room for 2 cells each, else row and column (CUP); after ASCII the cursor is trusted to
// have moved one cell. A cluster over several cells is written whole over blanked cells.
TEST_F(AnsiOutput, TheCellAfterANonAsciiCellIsWrittenAtAnExplicitlyPlacedCursor) {
  struct Case {
    const char* name;
    const char* text;
    std::string bytes;
  };
  // For example, 中 covers columns 1–2, so the next cell is placed with CHA at column 3. "कि" is
  // written over two blanks, the cursor is moved back twice with backspaces, and then CHA moves it
  // to column 3.
  const std::vector<Case> cases = {
      {"ascii runs on", "abc", "\x1b[1;1Habc"},
      {"after a wide character", "中ab", "\x1b[1;1H中\x1b[3Gab"},
      {"after a box line", "a─b", "\x1b[1;1Ha─\x1b[3Gb"},
      {"after each of a run", "─│ ", "\x1b[1;1H─\x1b[2G│\x1b[3G "},
      {"after a combined cell", "e\xcc\x81x", "\x1b[1;1He\xcc\x81\x1b[2Gx"},
      {"after a ZWJ sequence", "\U0001F468\u200D\U0001F469x",
       "\x1b[1;1H\U0001F468\u200D\U0001F469\x1b[3Gx"},
      {"after code points that could reach the row's end", "a\U0001F468\u200D\U0001F469x",
       "\x1b[1;1Ha\U0001F468\u200D\U0001F469\x1b[1;4Hx"},
      // A vowel sign of its own cell and the consonant before it are one cluster.
      {"a cluster over several cells", "कि ", "\x1b[1;1H  \b\bकि\x1b[3G "},
      {"after a replaced control", "a\nb", "\x1b[1;1Ha\xEF\xBF\xBD\x1b[3Gb"},
  };
  for (const auto& c : cases) {
    Terminal t(backend(6, 1));
    take();
    t.draw([&](Frame& f) { text_at(f, 0, 0, c.text); });
    EXPECT_EQ(take(), c.bytes + "\x1b[?25l") << c.name;
  }
}

TEST_F(AnsiOutput, ACellChangedBesideNonAsciiTextRewritesItsNeighbourAtAPlacedCursor) {
  // Changing 中 to 日 writes 日 at 1;2, then 文 at column 4, then b at column 6. c follows ASCII b, so
  // it is not resent. In the last frame only c changes to d, and the cursor already stands after
  // b, so the bare "d" is enough.
  Terminal t(backend(8, 1));
  t.draw([](Frame& f) { text_at(f, 0, 0, "a中文bc"); });
  take();
  t.draw([](Frame& f) { text_at(f, 0, 0, "a中文bc"); });
  EXPECT_EQ(take(), "") << "an unchanged frame writes nothing";
  t.draw([](Frame& f) { text_at(f, 0, 0, "a日文bc"); });
  EXPECT_EQ(take(), "\x1b[1;2H日\x1b[4G文\x1b[6Gb");
  t.draw([](Frame& f) { text_at(f, 0, 0, "a日文bd"); });
  EXPECT_EQ(take(), "d") << "after ASCII the cursor stands there; nothing more is sent";
}

// Read back through a terminal that joins grapheme clusters as kitty does, a frame shows
// what it shows drawn on a blank screen: nothing of the frame before stays visible.
TEST_F(AnsiOutput, ATerminalThatJoinsClustersKeepsNoCellOfTheFrameBefore) {
  // Each case draws `before` and then `after`, and that screen must equal `after` drawn on a blank
  // screen. None of the after texts contain digits, so any digit left on screen is a stale cell
  // from before.
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  const std::string digits(16, '5');
  const std::vector<Case> cases = {
      {"after a page of digits",
       {digits, digits, digits},
       {"देवनागरी नाम", "👍🏽 thumbs", "e\xcc\x81 🇩🇪 ok"}},
      {"only a vowel sign changes", {"दि ab"}, {"दा ab"}},
      {"only the skin tone changes", {"👍🏽 x"}, {"👍🏿 x"}},
      {"a digit under a vowel sign's own cell", {"a5b"}, {"aाb"}},
  };
  for (const auto& c : cases) {
    const auto h = static_cast<std::uint16_t>(c.after.size());
    auto draw = [](Terminal& t, const std::vector<std::string>& lines) {
      t.draw([&](Frame& f) {
        for (std::size_t y = 0; y < lines.size(); ++y)
          text_at(f, 0, static_cast<std::uint16_t>(y), lines[y]);
      });
    };
    // The reference terminal lives in its own scope. Its show-cursor bytes, written when it is
    // destroyed, are thrown away by the take() that follows.
    test_support::ClusteringTerminal fresh(16, h);
    {
      Terminal t(backend(16, h));
      take();
      draw(t, c.after);
      fresh.feed(take());
    }
    test_support::ClusteringTerminal screen(16, h);
    Terminal t(backend(16, h));
    take();
    draw(t, c.before);
    screen.feed(take());
    draw(t, c.after);
    screen.feed(take());
    EXPECT_EQ(screen.lines(), fresh.lines()) << c.name;
    for (const auto& line : screen.lines())
      EXPECT_EQ(line.find_first_of("0123456789"), std::string::npos) << c.name << ": " << line;
  }
}

// With trusting widths, the cursor is trusted to have moved after each non-ASCII cell. Nothing is
// placed explicitly, and changing 中 resends only 日.
TEST_F(AnsiOutput, TrustingWidthsSendsWhatWasSentBefore) {
  Terminal t(backend(6, 1));
  t.set_trusting_widths(true);
  t.draw([](Frame& f) { text_at(f, 0, 0, "中a─b"); });
  EXPECT_EQ(take(), "\x1b[1;1H中a─b\x1b[?25l");
  t.draw([](Frame& f) { text_at(f, 0, 0, "日a─b"); });
  EXPECT_EQ(take(), "\x1b[1;1H日");
}

// After forget_screen, the next draw clears the screen and sends every cell and the cursor state
// again, even though the text is the same as before.
TEST_F(AnsiOutput, AForgottenScreenIsSentWholeWithTheCursorState) {
  Terminal t(backend(4, 1));
  t.draw([](Frame& f) { text_at(f, 0, 0, "ab"); });
  take();
  t.forget_screen();
  t.draw([](Frame& f) { text_at(f, 0, 0, "ab"); });
  EXPECT_EQ(take(), "\x1b[2J\x1b[1;1Hab\x1b[?25l");
}

// The raw pointer stays usable after the move, because the Terminal now owns the backend. After
// the size changes, the next draw clears and redraws all cells, but does not hide the cursor
// again.
TEST_F(AnsiOutput, ResizeClearsAndRedrawsEverything) {
  auto owned = backend(4, 2);
  AnsiBackend* b = owned.get();
  Terminal t(std::move(owned));
  auto frame = [](Frame& f) { f.buffer().set_string(0, 0, "ab", Style{}); };
  t.draw(frame);
  take();
  b->set_fixed_size(Rect{0, 0, 5, 2});
  t.draw(frame);
  EXPECT_EQ(take(), "\x1b[2J\x1b[1;1Hab");
  EXPECT_EQ(t.size(), (Rect{0, 0, 5, 2}));
}

// Destroying the Terminal writes the show-cursor sequence, undoing the hide from its first draw.
TEST_F(AnsiOutput, CursorIsShownAgainWhenTheTerminalGoes) {
  {
    Terminal t(backend(2, 1));
    t.draw([](Frame&) {});
    EXPECT_EQ(take(), "\x1b[?25l");
  }
  EXPECT_EQ(take(), "\x1b[?25h");
}

// TestBackend records the cells it receives. The first draw sends the 4 letters (blank cells
// already match), an identical draw sends 0, and changing c to x sends 1. The cursor stays hidden
// until a frame sets it.
TEST(TestBackend, ReceivesOnlyChangedCells) {
  auto owned = std::make_unique<TestBackend>(6, 2);
  TestBackend* tb = owned.get();
  Terminal t(std::move(owned));
  Paragraph p{Text("ab\ncd")};
  t.draw([&](Frame& f) { p.render(f.area(), f.buffer()); });
  EXPECT_EQ(tb->last_update_count(), 4u);
  EXPECT_EQ(tb->buffer(), testing::screen({"ab    ", "cd    "}));
  t.draw([&](Frame& f) { p.render(f.area(), f.buffer()); });
  EXPECT_EQ(tb->last_update_count(), 0u);
  p.text = Text("ab\nxd");
  t.draw([&](Frame& f) { p.render(f.area(), f.buffer()); });
  EXPECT_EQ(tb->last_update_count(), 1u);
  EXPECT_EQ(tb->buffer(), testing::screen({"ab    ", "xd    "}));
  EXPECT_FALSE(tb->cursor_visible());
  // A frame that places the cursor shows it there.
  t.draw([&](Frame& f) {
    p.render(f.area(), f.buffer());
    f.set_cursor(3, 1);
  });
  EXPECT_TRUE(tb->cursor_visible());
  EXPECT_EQ(tb->cursor(), (std::pair<std::uint16_t, std::uint16_t>{3, 1}));
}

}  // namespace
}  // namespace fw::widgets
