// The event loop over scripted events: what is drawn, what is handled, when it ends.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <system_error>

#include "app/app.hpp"
#include "app/console_text.hpp"
#include "main/run_app.hpp"
#include "platform/widgets/backend.hpp"

namespace fw {
namespace {

using fw::term::KeyCode;
using fw::term::KeyEvent;
using fw::term::KeyEventKind;
using fw::term::KeyModifiers;

struct EventsRanOut {};

struct LoopFixture : ::testing::Test {
  fw::widgets::TestBackend* backend = nullptr;
  std::unique_ptr<fw::widgets::Terminal> terminal;
  App app;
  ui::UiState state;
  std::deque<fw::term::Event> events;
  int reads = 0;

  void SetUp() override {
    auto b = std::make_unique<fw::widgets::TestBackend>(100, 30);
    backend = b.get();
    terminal = std::make_unique<fw::widgets::Terminal>(std::move(b));
    app.catalog = Catalog{"db.local", 5432, "shop", {}, {}};
  }

  // Each event as if it came after the frame before it.
  void run() {
    run_app(*terminal, app, state,
            {[this]() -> fw::term::Event {
               if (events.empty()) throw EventsRanOut{};
               ++reads;
               auto e = events.front();
               events.pop_front();
               return e;
             },
             [] { return false; }});
  }
  // The events as a burst: the next one always waiting. `at_read` sees each read.
  void run_burst(const std::function<void()>& at_read = [] {}) {
    EXPECT_THROW(run_app(*terminal, app, state,
                         {[&]() -> fw::term::Event {
                            at_read();
                            if (events.empty()) throw EventsRanOut{};
                            auto e = events.front();
                            events.pop_front();
                            return e;
                          },
                          [&] { return !events.empty(); }}),
                 EventsRanOut);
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
  events = {fw::term::MouseEvent{},
            fw::term::ResizeEvent{120, 40},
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
  EXPECT_TRUE(state.table_view.nav.views_tab);
  // The frame before the last key shows help; nothing is drawn after the quitting key.
  EXPECT_TRUE(screen_has(" HELP "));
}

TEST_F(LoopFixture, EveryEventRedrawsAtTheCurrentSize) {
  // As on a real terminal, the size changes (and the screen is blank) before the resize
  // event is read. Other events follow each resize, so a frame the loop fails to draw
  // after it cannot hide behind a later one. Each read records the frame drawn since the
  // read before.
  const std::vector<fw::term::Event> script = {
      fw::term::ResizeEvent{60, 20}, fw::term::MouseEvent{},
      fw::term::ResizeEvent{90, 12}, key(U'?', {}, KeyEventKind::Release),
      fw::term::ResizeEvent{70, 25}, key(U'x', KeyModifiers::CONTROL),
  };
  std::size_t next = 0;
  std::vector<std::string> frames;
  EXPECT_THROW(
      run_app(*terminal, app, state,
              {[&]() -> fw::term::Event {
                 const auto area = backend->buffer().area();
                 const bool drawn = screen_has("fernwhistle") && screen_has("0 tables · 0 views");
                 frames.push_back(std::to_string(area.width) + "x" + std::to_string(area.height) +
                                  (drawn ? " drawn" : " blank"));
                 if (next == script.size()) throw EventsRanOut{};
                 if (const auto* resize = std::get_if<fw::term::ResizeEvent>(&script[next])) {
                   backend->resize(resize->columns, resize->rows);
                 }
                 return script[next++];
               },
               [] { return false; }}),
      EventsRanOut);
  const std::vector<std::string> expected = {"100x30 drawn", "60x20 drawn", "60x20 drawn",
                                             "90x12 drawn",  "90x12 drawn", "70x25 drawn",
                                             "70x25 drawn"};
  EXPECT_EQ(frames, expected);
}

TEST_F(LoopFixture, AFailedWaitEndsTheLoopWithItsText) {
  try {
    run_app(*terminal, app, state,
            {[]() -> fw::term::Event {
               throw std::system_error(EIO, std::generic_category(), "reading the terminal");
             },
             [] { return false; }});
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
                       {[&]() -> fw::term::Event {
                          updates.push_back(backend->last_update_count());
                          if (events.empty()) throw EventsRanOut{};
                          if (events.size() == 1 && !wrote) {
                            write_console(sink, "connection error: gone\n");
                            wrote = true;
                          }
                          auto e = events.front();
                          events.pop_front();
                          return e;
                        },
                        [] { return false; }}),
               EventsRanOut);
  std::fclose(sink);
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_GT(updates[0], 0u);  // the first frame
  EXPECT_EQ(updates[1], 0u);  // nothing changed
  EXPECT_EQ(updates[2],
            updates[0]);  // after the console line: the screen is cleared and all drawn again
}

// A paste sent as keys arrives as one key per byte with the next ones already waiting:
// nothing is drawn until the input stops, while every key still acts.
TEST_F(LoopFixture, TypingWhileInputWaitsIsDrawnOnceTheInputStops) {
  state.table_view.right_tab = ui::RightTab::Query;
  for (char32_t c : std::u32string(U"abc def")) events.push_back(key(c));
  std::vector<std::size_t> frames_at_read;
  run_burst([&] { frames_at_read.push_back(backend->frame_count()); });
  std::vector<std::size_t> expected(7, 0);
  expected.push_back(1);
  EXPECT_EQ(frames_at_read, expected);
  EXPECT_TRUE(screen_has("abc def█"));
}

// Runs `script` on a fresh state over the test backend, with input waiting after every
// event but the last when `burst` is set, else never.
struct Outcome {
  std::vector<std::string> screen;
  std::optional<std::size_t> selected;
  std::size_t offset;
  std::string query;
  std::size_t frames;
};
Outcome run_script(App& app, const std::vector<fw::term::Event>& script, bool burst) {
  ui::UiState s;
  s.table_view.set_catalog(*app.catalog);
  auto b = std::make_unique<fw::widgets::TestBackend>(100, 30);
  fw::widgets::TestBackend* shown = b.get();
  fw::widgets::Terminal t(std::move(b));
  std::deque<fw::term::Event> left(script.begin(), script.end());
  EXPECT_THROW(run_app(t, app, s,
                       {[&]() -> fw::term::Event {
                          if (left.empty()) throw EventsRanOut{};
                          auto e = left.front();
                          left.pop_front();
                          return e;
                        },
                        [&] { return burst && !left.empty(); }}),
               EventsRanOut);
  return Outcome{shown->buffer().lines(), s.table_view.nav.tables.selected,
                 s.table_view.nav.tables.offset, s.table_view.editor.query, shown->frame_count()};
}

// Keys that move a cursor the drawing keeps in range have it kept so even while input
// waits, so frames left out change nothing that later keys do; and the last screen is
// the one drawn when every frame is drawn.
TEST_F(LoopFixture, FramesLeftOutChangeNeitherKeysNorTheLastScreen) {
  Catalog catalog{"db.local", 5432, "shop", {}, {}};
  catalog.tables = {Table{"a", "public", "", 1, {"id"}}, Table{"b", "public", "", 2, {"id"}}};
  app.catalog = catalog;
  const auto named = [](fw::term::Key k) { return KeyEvent{KeyCode(k)}; };
  // Down past the last table: only a frame between two Downs brings the selection back
  // to the last entry before the next one moves it.
  std::vector<fw::term::Event> script = {key(U';'), named(fw::term::Key::Down), named(fw::term::Key::Down),
                                     named(fw::term::Key::Down), named(fw::term::Key::Up)};
  for (char32_t c : std::u32string(U"sel\n x"))
    script.push_back(c == U'\n' ? named(fw::term::Key::Enter) : key(c));
  script.push_back(named(fw::term::Key::Backspace));
  script.push_back(key(U'?'));

  const Outcome every = run_script(app, script, false);
  const Outcome skipped = run_script(app, script, true);
  EXPECT_EQ(every.selected, 0u);
  EXPECT_EQ(skipped.selected, every.selected);
  EXPECT_EQ(skipped.query, every.query);
  EXPECT_EQ(skipped.screen, every.screen);
}

App app_of_tables(int count) {
  App app;
  Catalog catalog{"db.local", 5432, "shop", {}, {}};
  for (int i = 0; i < count; ++i)
    catalog.tables.push_back(Table{"t" + std::to_string(i), "public", "", 1, {"id"}});
  app.catalog = catalog;
  return app;
}

fw::term::Event named(fw::term::Key k) { return KeyEvent{KeyCode(k)}; }

// On the Query tab nothing reads the database: Up and Down without suggestions (after a
// blank) move the list's selection, past its end too, which drawing keeps in range and
// in view; the other keys edit, toggle the help, or are no keys. Every `cursor_every`th
// round moves the selection.
std::vector<fw::term::Event> mixed_keys(int rounds, int downs, int cursor_every) {
  std::vector<fw::term::Event> script = {key(U';')};
  for (int round = 0; round < rounds; ++round) {
    for (char32_t c : std::u32string(U"sel x"))
      script.push_back(c == U'x' ? named(fw::term::Key::Enter) : key(c));
    if (round % cursor_every == 0) {
      for (int i = 0; i < downs; ++i) script.push_back(named(fw::term::Key::Down));
      for (int i = 0; i < round % 3; ++i) script.push_back(named(fw::term::Key::Up));
    }
    script.push_back(fw::term::MouseEvent{});
    script.push_back(key(U'?'));
    script.push_back(named(fw::term::Key::Backspace));
    if (round % 50 == 3) script.push_back(fw::term::ResizeEvent{100, 30});
  }
  return script;
}

// A burst of a few thousand keys of every kind (a paste sent as keys, keys held down)
// arrives with the next ones already waiting: it is drawn once, when it has all been
// handled. A count of frames, not a time: drawn per key, a paste of a megabyte took
// minutes.
TEST(Burst, OneFrameOnceTheInputHasCaughtUpWhateverTheKeys) {
  App app = app_of_tables(40);
  const std::vector<fw::term::Event> script = mixed_keys(400, 2, 10);
  ASSERT_GT(script.size(), 3000u);
  const Outcome burst = run_script(app, script, true);
  EXPECT_EQ(burst.frames, 1u);
  std::string query;
  for (int round = 0; round < 400; ++round) query += "sel \n";
  EXPECT_EQ(burst.query, query);
}

// Frames left out while input waits leave the state and the last screen as a frame
// after every key would: the cursors are still kept in range and in view.
TEST(Burst, TheLastScreenIsThatOfAFrameAfterEveryKey) {
  App app = app_of_tables(40);
  const std::vector<fw::term::Event> script = mixed_keys(8, 20, 1);
  const Outcome every = run_script(app, script, false);
  const Outcome burst = run_script(app, script, true);
  EXPECT_EQ(every.frames, script.size() + 1);
  EXPECT_EQ(burst.frames, 1u);
  EXPECT_EQ(burst.selected, every.selected);
  EXPECT_EQ(burst.offset, every.offset);
  EXPECT_NE(every.offset, 0u);
  EXPECT_EQ(burst.query, every.query);
  EXPECT_EQ(burst.screen, every.screen);
}

// A paste is one event: its text goes into the editor as it is, a "?" in it is text, and
// with keys waiting after it the screen is drawn once after them.
TEST_F(LoopFixture, APasteIsOneEditAndTheFrameWaitsForTheKeysAfterIt) {
  Catalog catalog{"db.local", 5432, "shop", {}, {}};
  catalog.tables = {Table{"alpha", "public", "", 3, {"id"}}};
  app.catalog = catalog;
  state.table_view.set_catalog(catalog);
  state.table_view.right_tab = ui::RightTab::Query;
  events = {fw::term::PasteEvent{"select i\nfrom alpha\nlimit 3; -- ?"}, key(U'x')};
  run_burst();
  EXPECT_EQ(state.table_view.editor.query, "select i\nfrom alpha\nlimit 3; -- ?x");
  EXPECT_FALSE(state.show_help);
  EXPECT_EQ(backend->frame_count(), 1u);
  EXPECT_TRUE(screen_has("limit 3; -- ?x█"));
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
