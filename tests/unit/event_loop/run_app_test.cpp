// The event loop over scripted events: what is drawn, what is handled, when it ends.
#include <gtest/gtest.h>

#include <deque>
#include <system_error>

#include "app/app.hpp"
#include "app/console_text.hpp"
#include "main/run_app.hpp"
#include "platform/widgets/backend.hpp"

namespace fw {
namespace {

using term::KeyCode;
using term::KeyEvent;
using term::KeyEventKind;
using term::KeyModifiers;

struct EventsRanOut {};

struct LoopFixture : ::testing::Test {
  widgets::TestBackend* backend = nullptr;
  std::unique_ptr<widgets::Terminal> terminal;
  App app;
  ui::UiState state;
  std::deque<term::Event> events;
  int reads = 0;

  void SetUp() override {
    auto b = std::make_unique<widgets::TestBackend>(100, 30);
    backend = b.get();
    terminal = std::make_unique<widgets::Terminal>(std::move(b));
    app.catalog = Catalog{"db.local", 5432, "shop", {}, {}};
  }

  void run() {
    run_app(*terminal, app, state, [this]() -> term::Event {
      if (events.empty()) throw EventsRanOut{};
      ++reads;
      auto e = events.front();
      events.pop_front();
      return e;
    });
  }
  bool screen_has(const std::string& text) const {
    for (const auto& line : backend->buffer().lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

KeyEvent key(char32_t c, KeyModifiers m = KeyModifiers::NONE,
             KeyEventKind kind = KeyEventKind::Press) {
  return KeyEvent{KeyCode::character(c), m, kind, {}};
}

TEST_F(LoopFixture, OnlyPressesAndRepeatsAreHandledAndCtrlQEndsAfterHandling) {
  events = {term::MouseEvent{},
            term::ResizeEvent{120, 40},
            key(U'?', {}, KeyEventKind::Release),
            key(U'?'),                            // help on
            key(U'Q', KeyModifiers::CONTROL),     // an upper-case Q does not quit
            key(U'?', {}, KeyEventKind::Repeat),  // help off
            key(U'?'),                            // help on again
            key(U'q', KeyModifiers::CONTROL | KeyModifiers::ALT)};
  run();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(state.show_help);
  // The quitting key went through the table view first: in normal mode it toggles the lists.
  EXPECT_TRUE(state.table_view.views_tab);
  // The frame before the last key shows help; nothing is drawn after the quitting key.
  EXPECT_TRUE(screen_has(" HELP "));
}

TEST_F(LoopFixture, EveryEventRedrawsAtTheCurrentSize) {
  // As on a real terminal, the size changes (and the screen is blank) before the resize
  // event is read. Other events follow each resize, so a frame the loop fails to draw
  // after it cannot hide behind a later one. Each read records the frame drawn since the
  // read before.
  const std::vector<term::Event> script = {
      term::ResizeEvent{60, 20}, term::MouseEvent{},
      term::ResizeEvent{90, 12}, key(U'?', {}, KeyEventKind::Release),
      term::ResizeEvent{70, 25}, key(U'x', KeyModifiers::CONTROL),
  };
  std::size_t next = 0;
  std::vector<std::string> frames;
  EXPECT_THROW(
      run_app(*terminal, app, state,
              [&]() -> term::Event {
                const auto area = backend->buffer().area();
                const bool drawn = screen_has("fernwhistle") && screen_has("0 tables · 0 views");
                frames.push_back(std::to_string(area.width) + "x" + std::to_string(area.height) +
                                 (drawn ? " drawn" : " blank"));
                if (next == script.size()) throw EventsRanOut{};
                if (const auto* resize = std::get_if<term::ResizeEvent>(&script[next])) {
                  backend->resize(resize->columns, resize->rows);
                }
                return script[next++];
              }),
      EventsRanOut);
  const std::vector<std::string> expected = {"100x30 drawn", "60x20 drawn", "60x20 drawn",
                                             "90x12 drawn",  "90x12 drawn", "70x25 drawn",
                                             "70x25 drawn"};
  EXPECT_EQ(frames, expected);
}

TEST_F(LoopFixture, AFailedWaitEndsTheLoopWithItsText) {
  try {
    run_app(*terminal, app, state, []() -> term::Event {
      throw std::system_error(EIO, std::generic_category(), "reading the terminal");
    });
    FAIL() << "the loop went on";
  } catch (const AppError& e) {
    EXPECT_NE(e.display_text().find("reading the terminal"), std::string::npos) << e.display_text();
  }
}

TEST_F(LoopFixture, AConsoleLineWrittenWhileTheScreenIsUpBringsAFullFrame) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  // A key that changes nothing sends nothing, until a line has been written past the frame.
  events = {key(U'x'), key(U'x')};
  bool wrote = false;
  std::vector<std::size_t> updates;
  EXPECT_THROW(run_app(*terminal, app, state,
                       [&]() -> term::Event {
                         updates.push_back(backend->last_update_count());
                         if (events.empty()) throw EventsRanOut{};
                         if (events.size() == 1 && !wrote) {
                           write_console(sink, "connection error: gone\n");
                           wrote = true;
                         }
                         auto e = events.front();
                         events.pop_front();
                         return e;
                       }),
               EventsRanOut);
  std::fclose(sink);
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_GT(updates[0], 0u);  // the first frame
  EXPECT_EQ(updates[1], 0u);  // nothing changed
  EXPECT_EQ(updates[2],
            updates[0]);  // after the console line: the screen is cleared and all drawn again
}

// A paste arrives as one key per byte with the next ones already waiting: typing in the
// editor is then not drawn until the input stops, while every key still acts.
TEST_F(LoopFixture, TypingWhileInputWaitsIsDrawnOnceTheInputStops) {
  state.table_view.right_tab = ui::RightTab::Query;
  for (char32_t c : std::u32string(U"abc def")) events.push_back(key(c));
  std::vector<bool> placeholder_at_read;
  EXPECT_THROW(run_app(
                   *terminal, app, state,
                   [&]() -> term::Event {
                     placeholder_at_read.push_back(screen_has("SELECT * FROM ...;"));
                     if (events.empty()) throw EventsRanOut{};
                     auto e = events.front();
                     events.pop_front();
                     return e;
                   },
                   [&] { return !events.empty(); }),
               EventsRanOut);
  // Only the first frame was drawn before the last key; then the whole text at once.
  std::vector<bool> expected(7, true);
  expected.push_back(false);
  EXPECT_EQ(placeholder_at_read, expected);
  EXPECT_TRUE(screen_has("abc def█"));
}

// Keys that move a cursor the drawing keeps in range get their frame even while input
// waits, so frames left out change nothing that later keys do; and the last screen is
// the one drawn when every frame is drawn.
TEST_F(LoopFixture, FramesLeftOutChangeNeitherKeysNorTheLastScreen) {
  Catalog catalog{"db.local", 5432, "shop", {}, {}};
  catalog.tables = {Table{"a", "public", "", 1, {"id"}}, Table{"b", "public", "", 2, {"id"}}};
  app.catalog = catalog;
  const auto named = [](term::Key k) { return KeyEvent{KeyCode(k)}; };
  // Down past the last table: only a frame between two Downs brings the selection back
  // to the last entry before the next one moves it.
  std::vector<term::Event> script = {key(U';'), named(term::Key::Down), named(term::Key::Down),
                                     named(term::Key::Down), named(term::Key::Up)};
  for (char32_t c : std::u32string(U"sel\n x"))
    script.push_back(c == U'\n' ? named(term::Key::Enter) : key(c));
  script.push_back(named(term::Key::Backspace));
  script.push_back(key(U'?'));

  struct Outcome {
    std::vector<std::string> screen;
    std::optional<std::size_t> selected;
    std::string query;
  };
  const auto run_with = [&](bool skip) {
    ui::UiState s;
    s.table_view.set_catalog(*app.catalog);
    auto b = std::make_unique<widgets::TestBackend>(100, 30);
    widgets::TestBackend* shown = b.get();
    widgets::Terminal t(std::move(b));
    std::deque<term::Event> left(script.begin(), script.end());
    EXPECT_THROW(run_app(
                     t, app, s,
                     [&]() -> term::Event {
                       if (left.empty()) throw EventsRanOut{};
                       auto e = left.front();
                       left.pop_front();
                       return e;
                     },
                     [&] { return skip && !left.empty(); }),
                 EventsRanOut);
    return Outcome{shown->buffer().lines(), s.table_view.tables.selected, s.table_view.query};
  };
  const Outcome every = run_with(false);
  const Outcome skipped = run_with(true);
  EXPECT_EQ(every.selected, 0u);
  EXPECT_EQ(skipped.selected, every.selected);
  EXPECT_EQ(skipped.query, every.query);
  EXPECT_EQ(skipped.screen, every.screen);
}

TEST(QuitKey, ControlWithLowerCaseQOnly) {
  EXPECT_TRUE(is_quit_key(key(U'q', KeyModifiers::CONTROL)));
  EXPECT_TRUE(is_quit_key(key(U'q', KeyModifiers::CONTROL | KeyModifiers::SHIFT)));
  EXPECT_FALSE(is_quit_key(key(U'q')));
  EXPECT_FALSE(is_quit_key(key(U'Q', KeyModifiers::CONTROL)));
  EXPECT_FALSE(is_quit_key(key(U'c', KeyModifiers::CONTROL)));
}

}  // namespace
}  // namespace fw
