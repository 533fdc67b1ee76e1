// Keys that need no database: with the App's catalog set but no connection settings, a
// key that would read a table fails with "Not connected", so every case below that
// must not read proves it by succeeding.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "app/app.hpp"
#include "app/unicode_text.hpp"
#include "fakes.hpp"
#include "platform/utf8/utf8.hpp"
#include "ui/handle_key_event.hpp"

namespace fw::ui {
namespace {

using fw::term::Key;
using fw::term::KeyCode;
using fw::term::KeyEvent;
using fw::term::KeyModifiers;

// A key event for one character, with no modifiers unless given. ctrl adds Control, and named
// wraps a non-character key.
KeyEvent ch(char32_t c, KeyModifiers m = KeyModifiers::NONE) {
  return KeyEvent{KeyCode::character(c), m};
}
KeyEvent ctrl(char32_t c) { return ch(c, KeyModifiers::CONTROL); }
KeyEvent named(Key k) { return KeyEvent{KeyCode(k)}; }

// Two tables and a view, with a catalog but no connection settings.
App offline_app() {
  App app;
  Catalog c;
  c.tables = {Table{"a", "public", "", 3, {"id"}}, Table{"b", "public", "", 2, {"id"}}};
  c.views = {Table{"v", "public", "", std::nullopt, {"x"}}};
  app.catalog = c;
  return app;
}

// A view showing table public.a (two rows), selection on it, as after a load.
UiState shown_state(const App& app) {
  UiState s;
  auto& v = s.table_view;
  // set_catalog fills the nav lists from the catalog before the page is filled by hand.
  v.set_catalog(*app.catalog);
  v.browse.shown_table = "public.a";
  v.browse.columns = {"id"};
  v.browse.rows = {{CellValue::text("1")}, {CellValue::text("2")}};
  v.browse.grid.selected = 0;
  // Column 0 is the row-number column, so 1 is the id column.
  v.browse.grid.selected_column = 1;
  return s;
}

// One key test: before, when set, changes the view; the keys are sent in order; after checks the
// resulting state.
struct Case {
  const char* name;
  std::function<void(TableView&)> before;
  std::vector<KeyEvent> keys;
  std::function<void(const UiState&)> after;
};

// Switching to the Query tab sends the keys that follow to the editor.
void set_query(TableView& v, std::string q) {
  v.editor.query = std::move(q);
  v.right_tab = RightTab::Query;
}

TEST(Keys, TableWithoutDatabase) {
  const std::vector<Case> cases = {
      // Copy menu.
      {"c opens the menu at entry 0",
       [](TableView& v) { v.copy_menu.offset = 3; },
       {ch('c')},
       [](const UiState& s) {
         // The menu opens with entry 0 selected, and the offset of 3 set beforehand is kept.
         EXPECT_TRUE(s.table_view.copy_menu_open);
         EXPECT_EQ(s.table_view.copy_menu.selected, 0u);
         EXPECT_EQ(s.table_view.copy_menu.offset, 3u);
       }},
      {"Ctrl+C is c",
       nullptr,
       {ctrl('c')},
       [](const UiState& s) { EXPECT_TRUE(s.table_view.copy_menu_open); }},
      {"menu Down Down Up",
       nullptr,
       {ch('c'), named(Key::Down), named(Key::Down), named(Key::Up)},
       [](const UiState& s) { EXPECT_EQ(s.table_view.copy_menu.selected, 1u); }},
      {"menu takes all keys",
       nullptr,
       {ch('c'), ch('q'), ch('/'), named(Key::Left)},
       [](const UiState& s) {
         // q, / and Left go to the open menu, so the views list, the search and the column stay as
         // they were.
         EXPECT_FALSE(s.table_view.nav.views_tab);
         EXPECT_FALSE(s.table_view.nav.search_mode);
         EXPECT_EQ(s.table_view.browse.grid.selected_column, 1u);
       }},
      {"menu Esc",
       nullptr,
       {ch('c'), named(Key::Esc)},
       [](const UiState& s) { EXPECT_FALSE(s.table_view.copy_menu_open); }},
      {"menu Enter without clipboard closes",
       nullptr,
       {ch('c'), named(Key::Enter)},
       [](const UiState& s) { EXPECT_FALSE(s.table_view.copy_menu_open); }},
      {"menu ? toggles help",
       nullptr,
       {ch('c'), ch('?')},
       [](const UiState& s) {
         // ? toggles help without closing the menu.
         EXPECT_TRUE(s.show_help);
         EXPECT_TRUE(s.table_view.copy_menu_open);
       }},
      // Search.
      {"/ opens search over the whole list",
       nullptr,
       {ch('/')},
       [](const UiState& s) {
         EXPECT_TRUE(s.table_view.nav.search_mode);
         // The filtered list starts as every table key, with entry 0 selected.
         EXPECT_EQ(s.table_view.nav.filtered.keys, s.table_view.nav.tables.keys);
         EXPECT_EQ(s.table_view.nav.filtered.selected, 0u);
       }},
      {"typing filters, any modifiers",
       nullptr,
       {ch('/'), ch('A', KeyModifiers::SHIFT), ctrl('q'), named(Key::Backspace)},
       [](const UiState& s) {
         // Shift+A is typed as "A", Ctrl+Q types "q" and Backspace removes it. "A" matches
         // "public.a" and not "public.b", so the filter ignores case.
         EXPECT_EQ(s.table_view.nav.filter, "A");
         EXPECT_EQ(s.table_view.nav.filtered.keys, std::vector<std::string>{"public.a"});
       }},
      {"? is typed and toggles help",
       nullptr,
       {ch('/'), ch('?')},
       [](const UiState& s) {
         // The typed ? both goes into the filter and toggles help.
         EXPECT_EQ(s.table_view.nav.filter, "?");
         EXPECT_TRUE(s.show_help);
       }},
      {"search Up/Down move filtered only",
       nullptr,
       {ch('/'), named(Key::Down), named(Key::Down)},
       [](const UiState& s) {
         // Two Downs from 0 reach 2 in a two-entry list, so the filtered selection is not clamped;
         // the Tables selection stays 0.
         EXPECT_EQ(s.table_view.nav.filtered.selected, 2u);
         EXPECT_EQ(s.table_view.nav.tables.selected, 0u);
       }},
      {"search Enter selects the found entry in the Tables list",
       [](TableView& v) {
         v.browse.shown_table = "public.b";
       },  // shown already: nothing to read offline
       {ch('/'), ch('.'), ch('b'), named(Key::Enter)},
       [](const UiState& s) {
         // Enter leaves search mode but keeps the filter and its one found key, and selects that
         // key's row in the Tables list.
         EXPECT_FALSE(s.table_view.nav.search_mode);
         EXPECT_EQ(s.table_view.nav.tables.selected, 1u);
         EXPECT_EQ(s.table_view.browse.shown_table, "public.b");
         EXPECT_EQ(s.table_view.nav.filter, ".b");
         EXPECT_EQ(s.table_view.nav.filtered.keys.size(), 1u);
       }},
      {"search Down past the end, then Enter: the last entry found, as drawn",
       [](TableView& v) { v.browse.shown_table = "public.b"; },
       {ch('/'), named(Key::Down), named(Key::Down), named(Key::Down), named(Key::Enter)},
       [](const UiState& s) { EXPECT_EQ(s.table_view.nav.tables.selected, 1u); }},
      {"search Enter with nothing found keeps the selection",
       nullptr,
       {ch('/'), ch('z'), named(Key::Enter)},
       [](const UiState& s) {
         // Filter "z" finds nothing, and Enter leaves the selection and the shown table alone.
         EXPECT_EQ(s.table_view.nav.tables.selected, 0u);
         EXPECT_EQ(s.table_view.browse.shown_table, "public.a");
       }},
      {"search Esc resets",
       nullptr,
       {ch('/'), ch('b'), named(Key::Esc)},
       [](const UiState& s) {
         // Esc clears the mode, the filter, the found keys and their selection.
         EXPECT_FALSE(s.table_view.nav.search_mode);
         EXPECT_TRUE(s.table_view.nav.filter.empty());
         EXPECT_TRUE(s.table_view.nav.filtered.keys.empty());
         EXPECT_FALSE(s.table_view.nav.filtered.selected.has_value());
       }},
      {"search Backspace on empty filter",
       nullptr,
       {ch('/'), named(Key::Backspace)},
       [](const UiState& s) { EXPECT_EQ(s.table_view.nav.filtered.keys.size(), 2u); }},
      // Editor.
      {"typing and completion",
       [](TableView& v) { set_query(v, ""); },
       {ch('s'), ch('e'), ch('l')},
       [](const UiState& s) {
         // Each typed letter updates completion, so "sel" offers only SELECT.
         EXPECT_EQ(s.table_view.editor.query, "sel");
         EXPECT_EQ(s.table_view.editor.suggestions, std::vector<std::string>{"SELECT"});
       }},
      {"Tab accepts",
       [](TableView& v) { set_query(v, ""); },
       {ch('s'), ch('e'), ch('l'), named(Key::Tab)},
       [](const UiState& s) { EXPECT_EQ(s.table_view.editor.query, "SELECT"); }},
      {"Enter accepts, then adds a line feed",
       [](TableView& v) { set_query(v, ""); },
       {ch('s'), ch('e'), ch('l'), named(Key::Enter), named(Key::Enter)},
       [](const UiState& s) {
         // The first Enter accepts SELECT and clears the list, so the second has no suggestion to
         // take and adds a line feed.
         EXPECT_EQ(s.table_view.editor.query, "SELECT\n");
         EXPECT_TRUE(s.table_view.editor.suggestions.empty());
       }},
      {"Ctrl+C, Ctrl+Q, Ctrl+X type nothing",
       [](TableView& v) { set_query(v, "x"); },
       {ctrl('c'), ctrl('q'), ctrl('x'), ctrl('S')},
       [](const UiState& s) {
         // None of these Control keys changes the text, and Ctrl+C does not open the copy menu on
         // this tab.
         EXPECT_EQ(s.table_view.editor.query, "x");
         EXPECT_FALSE(s.table_view.copy_menu_open);
       }},
      {"s u w without Control are typed",
       [](TableView& v) { set_query(v, ""); },
       {ch('s'), ch('u'), ch('w')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.editor.query, "suw"); }},
      {"[ and ] switch result sets, never typed",
       [](TableView& v) {
         set_query(v, "q");
         v.outcome.set_results(std::vector<QueryResult>(3));
       },
       {ch(']'), ch(']'), ch(']'), ch('['), named(Key::Right)},
       [](const UiState& s) {
         // With three sets, ] ] ] goes to 1, then 2, then stays at 2; [ goes back to 1, and Right
         // goes to 2. None of these keys is typed.
         EXPECT_EQ(s.table_view.outcome.result_index, 2u);
         EXPECT_EQ(s.table_view.editor.query, "q");
       }},
      {"Left stops at 0",
       [](TableView& v) {
         set_query(v, "");
         v.outcome.set_results(std::vector<QueryResult>(2));
       },
       {named(Key::Left), ctrl('[')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.outcome.result_index, 0u); }},
      {"Ctrl+U keeps the error",
       [](TableView& v) {
         set_query(v, "bad");
         v.outcome.error = "db error";
         v.outcome.message = "m";
         v.outcome.set_results(std::vector<QueryResult>(1));
       },
       {ctrl('u')},
       [](const UiState& s) {
         // Ctrl+U clears the text, the message and the results, but leaves the error.
         EXPECT_TRUE(s.table_view.editor.query.empty());
         EXPECT_EQ(s.table_view.outcome.error, "db error");
         EXPECT_FALSE(s.table_view.outcome.message || s.table_view.outcome.results());
       }},
      {"Ctrl+W keeps three words and one space",
       [](TableView& v) { set_query(v, "one two three four  "); },
       {ctrl('w')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.editor.query, "one two three "); }},
      {"Ctrl+W over Unicode white space",
       [](TableView& v) { set_query(v, "a\u3000bé\u00a0\n"); },
       {ctrl('w'), ctrl('w'), ctrl('w')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.editor.query, ""); }},
      {"Backspace removes a whole character",
       [](TableView& v) { set_query(v, "aé"); },
       {named(Key::Backspace)},
       [](const UiState& s) { EXPECT_EQ(s.table_view.editor.query, "a"); }},
      {"Ctrl+S on blank text only closes suggestions",
       [](TableView& v) {
         // Blank text with a suggestion open, an error and a result index set.
         set_query(v, " \n\t");
         v.editor.suggestions = {"X"};
         v.editor.suggestion_index = 0;
         v.outcome.error = "kept";
         v.outcome.result_index = 4;
       },
       {ctrl('s')},
       [](const UiState& s) {
         // Ctrl+S only closes the list; the error and the result index stay, so nothing ran.
         EXPECT_TRUE(s.table_view.editor.suggestions.empty());
         EXPECT_FALSE(s.table_view.editor.suggestion_index.has_value());
         EXPECT_EQ(s.table_view.outcome.error, "kept");
         EXPECT_EQ(s.table_view.outcome.result_index, 4u);
       }},
      {"Up/Down move inside suggestions",
       [](TableView& v) { set_query(v, ""); },
       {ch('c'), ch('o'), named(Key::Down), named(Key::Down), named(Key::Up)},
       [](const UiState& s) {
         // c o opens a list, and Down Down Up ends on entry 1 while the Tables list does not move.
         EXPECT_EQ(s.table_view.editor.suggestion_index, 1u);
         EXPECT_EQ(s.table_view.nav.tables.selected, 0u);
       }},
      {"Up/Down without suggestions move the Tables list",
       [](TableView& v) { set_query(v, ""); },
       {named(Key::Down)},
       [](const UiState& s) {
         // With no list open, Down moves the Tables selection, but on the Query tab the shown
         // table stays public.a.
         EXPECT_EQ(s.table_view.nav.tables.selected, 1u);
         EXPECT_EQ(s.table_view.browse.shown_table, "public.a");  // no load on the Query tab
       }},
      {"editor Esc clears and returns to Browse",
       [](TableView& v) {
         set_query(v, "x");
         v.outcome.error = "e";
         v.outcome.message = "m";
         v.outcome.set_results(std::vector<QueryResult>(1));
       },
       {named(Key::Esc)},
       [](const UiState& s) {
         const auto& v = s.table_view;
         // Esc empties the text and the whole outcome before going back to Browse.
         EXPECT_TRUE(v.editor.query.empty());
         EXPECT_FALSE(v.outcome.error || v.outcome.message || v.outcome.results());
         EXPECT_EQ(v.right_tab, RightTab::Browse);
       }},
      // Normal keys.
      {"l from no column gives 1",
       [](TableView& v) { v.browse.grid.selected_column.reset(); },
       {ch('l')},
       [](const UiState& s) {
         // l from no column lands on the first data column and leaves the row at 0.
         EXPECT_EQ(s.table_view.browse.grid.selected_column, 1u);
         EXPECT_EQ(s.table_view.browse.grid.selected, 0u);
       }},
      {"l and Right step one column up to the last",
       [](TableView& v) {
         // Three columns, numbered 1 to 3; four presses starting from column 1 stop at 3.
         v.browse.columns = {"a", "b", "c"};
       },
       {ch('l'), named(Key::Right), ch('l'), ch('l')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.grid.selected_column, 3u); }},
      {"l without columns stays on the row numbers",
       [](TableView& v) { v.browse.columns.clear(); },
       {ch('l')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.grid.selected_column, 0u); }},
      {"j and Left step one column down to 0",
       [](TableView& v) { v.browse.grid.selected_column = 2; },
       {ch('j'), named(Key::Left), ch('j')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.grid.selected_column, 0u); }},
      {"j from 3 gives 2",
       [](TableView& v) { v.browse.grid.selected_column = 3; },
       {ch('j')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.grid.selected_column, 2u); }},
      {"j from none",
       [](TableView& v) { v.browse.grid.selected_column.reset(); },
       {ch('j')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.grid.selected_column, 0u); }},
      {"k then i move rows and mend the column",
       [](TableView& v) { v.browse.grid.selected_column = 20; },
       {ch('k'), ch('k'), ch('i')},
       [](const UiState& s) {
         // Column 20, past the single column, is mended to 1 once the row moves. The row ends on 0
         // after two presses of k and one of i.
         EXPECT_EQ(s.table_view.browse.grid.selected, 0u);
         EXPECT_EQ(s.table_view.browse.grid.selected_column, 1u);
       }},
      {"L H ; cycle tabs",
       nullptr,
       {ch('L'), ch('L'), ch('L'), ch('H')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.right_tab, RightTab::Query); }},
      {"; goes to Query",
       nullptr,
       {ch(';')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.right_tab, RightTab::Query); }},
      {"Esc on Schema returns to Browse, reselecting reads nothing",
       [](TableView& v) { v.right_tab = RightTab::Schema; },
       {named(Key::Esc)},
       [](const UiState& s) {
         // Back on Browse the two hand-made rows remain, so reselecting read nothing.
         EXPECT_EQ(s.table_view.right_tab, RightTab::Browse);
         EXPECT_EQ(s.table_view.browse.rows.size(), 2u);
       }},
      {"u on page 0 and d past the cached count do nothing",
       nullptr,
       {ch('u'), ch('d')},
       [](const UiState& s) { EXPECT_EQ(s.table_view.browse.page, 0u); }},
      {"Down past the last entry forgets the shown table",
       [](TableView& v) {
         // Entry 1 is the last table, so Down goes to 2, past it.
         v.nav.tables.selected = 1;
         v.browse.page = 3;
         v.browse.grid.selected = 1;
         v.browse.grid.selected_column = 0;
       },
       {named(Key::Down), ch('d')},
       [](const UiState& s) {
         const auto& v = s.table_view;
         // The shown table is forgotten and the page, row and column reset, while the old rows
         // stay; d then leaves page 0.
         EXPECT_EQ(v.nav.tables.selected, 2u);
         EXPECT_FALSE(v.browse.shown_table.has_value());
         EXPECT_EQ(v.browse.page, 0u);
         EXPECT_EQ(v.browse.grid.selected, 0u);
         EXPECT_EQ(v.browse.grid.selected_column, 1u);
         EXPECT_EQ(v.browse.rows.size(), 2u);
       }},
      {"e on Schema toggles the list without a load",
       [](TableView& v) { v.right_tab = RightTab::Schema; },
       {ch('e')},
       [](const UiState& s) {
         // e flips to the views list, with the shown table unchanged.
         EXPECT_TRUE(s.table_view.nav.views_tab);
         EXPECT_EQ(s.table_view.browse.shown_table, "public.a");
       }},
      {"Ctrl+Q first acts as q",
       [](TableView& v) { v.right_tab = RightTab::Schema; },
       {ctrl('q')},
       [](const UiState& s) { EXPECT_TRUE(s.table_view.nav.views_tab); }},
      {"y without clipboard succeeds", nullptr, {ch('y')}, [](const UiState&) {}},
  };

  // One App serves all cases, and handle_key_event takes App&, hence the const_cast. Each case
  // starts from a fresh shown_state.
  const App app = offline_app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiState s = shown_state(app);
    if (c.before) c.before(s.table_view);
    App& mut = const_cast<App&>(app);
    for (const auto& k : c.keys) ASSERT_NO_THROW(handle_key_event(s, k, mut));
    c.after(s);
  }
}

// Each step of a walk across the columns, not only where it ends: a key that jumped
// several columns would still end on the last one.
TEST(Keys, ColumnKeysMoveOneColumnPerPress) {
  App app = offline_app();
  UiState s = shown_state(app);
  auto& v = s.table_view;
  v.browse.columns.clear();
  // 25 columns, c0 to c24, numbered 1 to 25 in the grid, starting from no column.
  for (int i = 0; i < 25; ++i) v.browse.columns.push_back("c" + std::to_string(i));
  v.browse.grid.selected_column.reset();
  for (std::size_t step = 1; step <= 26; ++step) {
    // l and Right alternate. Press n must land on column n, and press 26 stays on 25.
    handle_key_event(s, step % 2 ? ch('l') : named(Key::Right), app);
    ASSERT_EQ(v.browse.grid.selected_column, std::min<std::size_t>(step, 25)) << "after l " << step;
  }
  for (std::size_t step = 1; step <= 26; ++step) {
    handle_key_event(s, step % 2 ? ch('j') : named(Key::Left), app);
    // j and Left alternate back down: 24 after the first press, 0 after the 25th and still 0 after
    // the 26th. The row never moves.
    ASSERT_EQ(v.browse.grid.selected_column, step < 25 ? 25 - step : 0) << "after j " << step;
    EXPECT_EQ(v.browse.grid.selected, 0u);
  }
}

// Backspace and Ctrl+W work from the end of the text; they take off what a read of the
// whole text from the start would, also among bytes that are not well formed.
TEST(Keys, BackspaceAndCtrlWTakeOffWhatAReadFromTheStartFinds) {
  // The characters as a read from the start finds them: a bad byte is one of its own.
  const auto characters = [](const std::string& text) {
    // decode_replacing yields each character with its size, and pos advances by that size.
    std::vector<std::pair<std::size_t, char32_t>> out;  // start, code point
    for (std::size_t pos = 0; pos < text.size();) {
      const utf8::Char c = utf8::decode_replacing(text, pos);
      out.emplace_back(pos, c.code_point);
      pos += c.size;
    }
    return out;
  };
  const auto after_backspace = [&](const std::string& text) {
    const auto chars = characters(text);
    // Backspace keeps everything before the start of the last character, and an empty text stays
    // as it is.
    return chars.empty() ? text : text.substr(0, chars.back().first);
  };
  const auto after_ctrl_w = [&](const std::string& text) {
    // Pop trailing white space, then the word before it. What is left ends at the end of its last
    // character.
    auto chars = characters(text);
    while (!chars.empty() && is_unicode_white_space(chars.back().second)) chars.pop_back();
    while (!chars.empty() && !is_unicode_white_space(chars.back().second)) chars.pop_back();
    // The cut is the start of the last kept character plus its size. For "one two ", the space and
    // "two" go, the last kept character is the space after "one", and "one " remains.
    return text.substr(0, chars.empty() ? 0 : chars.back().first + utf8::decode_replacing(text, chars.back().first).size);
  };
  // ASCII and Unicode white space, well-formed two-, three- and four-byte characters, and byte
  // runs that are not well formed, glued together in random order.
  const std::vector<std::string> pieces = {
      "a", " ", "\u3000", "\u00a0", "\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xff", "\x80", "\xe2\x82", "\xed\xa0\x80", "\xc3", "\xf0\x9f"};
  // A fixed seed makes every run build the same 3000 texts.
  std::mt19937 rng(7);
  App app = offline_app();
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    // Zero to seven pieces per text, so the empty text is among them.
    for (std::size_t i = rng() % 8; i > 0; --i) text += pieces[rng() % pieces.size()];
    SCOPED_TRACE(::testing::PrintToString(text));
    UiState s = shown_state(app);
    // The text is set again before Ctrl+W because Backspace changed it.
    set_query(s.table_view, text);
    handle_key_event(s, named(Key::Backspace), app);
    ASSERT_EQ(s.table_view.editor.query, after_backspace(text));
    set_query(s.table_view, text);
    handle_key_event(s, ctrl('w'), app);
    ASSERT_EQ(s.table_view.editor.query, after_ctrl_w(text));
  }
}

// Keys that no mode handles leave the whole view as it was.
TEST(Keys, UnhandledKeysChangeNothing) {
  App app = offline_app();
  for (RightTab tab : {RightTab::Browse, RightTab::Schema, RightTab::Query}) {
    // Mode 0 is plain, 1 is search with filter "a", and 2 is the open copy menu.
    for (int mode = 0; mode < 3; ++mode) {
      for (Key k : {Key::PageUp, Key::PageDown, Key::Home, Key::End, Key::Delete, Key::Insert,
                    Key::F, Key::BackTab}) {
        UiState s = shown_state(app);
        auto& v = s.table_view;
        v.right_tab = tab;
        v.editor.query = "select 1";
        if (mode == 1) {
          v.nav.search_mode = true;
          v.nav.filter = "a";
        }
        if (mode == 2) v.copy_menu_open = true;
        const auto before_query = v.editor.query;
        // The text, grid, Tables selection, tab, modes, filter and help are all compared after the
        // key.
        const auto before_grid = v.browse.grid;
        const auto before_tables = v.nav.tables.selected;
        handle_key_event(s, named(k), app);
        EXPECT_EQ(v.editor.query, before_query);
        EXPECT_EQ(v.browse.grid, before_grid);
        EXPECT_EQ(v.nav.tables.selected, before_tables);
        EXPECT_EQ(v.right_tab, tab);
        EXPECT_EQ(v.nav.search_mode, mode == 1);
        EXPECT_EQ(v.copy_menu_open, mode == 2);
        EXPECT_EQ(v.nav.filter, mode == 1 ? "a" : "");
        EXPECT_FALSE(s.show_help);
      }
    }
  }
}

TEST(Keys, WithoutCatalogOnlyHelpToggles) {
  App app;
  UiState s;
  // Without a catalog, / does not start a search, while ? still toggles help.
  handle_key_event(s, ch('/'), app);
  handle_key_event(s, ch('?'), app);
  EXPECT_FALSE(s.table_view.nav.search_mode);
  EXPECT_TRUE(s.show_help);
  // ? with Control and Alt toggles help back off.
  handle_key_event(s, ch('?', KeyModifiers::CONTROL | KeyModifiers::ALT), app);
  EXPECT_FALSE(s.show_help);
}

TEST(Keys, FailedReadKeepsTheOldRowsAndSkipsTheHelpToggle) {
  App app = offline_app();  // no connection settings: every read fails
  UiState s = shown_state(app);
  s.table_view.browse.grid.selected = 1;
  // J reads a table, and offline that read fails with an AppError.
  EXPECT_THROW(handle_key_event(s, ch('J'), app), AppError);
  const auto& v = s.table_view;
  // When the read fails the view has already moved to public.b, page 0 and row 0, yet the rows are
  // still those of public.a.
  EXPECT_EQ(v.browse.shown_table, "public.b");
  EXPECT_EQ(v.browse.page, 0u);
  EXPECT_EQ(v.browse.grid.selected, 0u);
  EXPECT_EQ(v.browse.rows.size(), 2u);
  EXPECT_EQ(v.browse.rows[0][0], CellValue::text("1"));
}

TEST(Keys, CopyMenuEnterCopiesTheSelectedKindAndKeepsTheMenuOnFailure) {
  App app = offline_app();
  std::vector<std::string> log;
  UiState s = shown_state(app);
  s.table_view.clipboard = std::make_unique<test::RecordingClipboard>(&log);
  // c, Down and Enter copy with menu entry 1 and close the menu after the write.
  for (auto k : {ch('c'), named(Key::Down), named(Key::Enter)}) handle_key_event(s, k, app);
  EXPECT_FALSE(s.table_view.copy_menu_open);
  EXPECT_EQ(log, std::vector<std::string>{"1"});  // Row of row 0

  // The selection is cleared and the menu reopened by hand.
  s.table_view.copy_menu.selected.reset();
  s.table_view.copy_menu_open = true;
  handle_key_event(s, named(Key::Enter), app);  // no selection: Value
  EXPECT_EQ(log.back(), "1");

  s.table_view.clipboard = std::make_unique<test::RecordingClipboard>(&log, true);
  handle_key_event(s, ch('c'), app);
  // The refused write comes out of Enter as an AppError, and the menu stays open.
  EXPECT_THROW(handle_key_event(s, named(Key::Enter), app), AppError);
  EXPECT_TRUE(s.table_view.copy_menu_open);
}

}  // namespace
}  // namespace fw::ui
