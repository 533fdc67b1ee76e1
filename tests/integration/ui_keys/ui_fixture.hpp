/*
 * Provides a gtest fixture over one scratch database per suite, whose tables sit around the
 * 500-row page size: exact500 and over501 lie on either side of it, paged spans three pages, and
 * doomed can be dropped and made again. SetUpTestSuite creates the database once, and each SetUp
 * connects a fresh App and fills the view from its catalog. Tests then drive keys through press,
 * type and show, which all call handle_key_event with the same state and app. The database lives
 * for the whole suite, so a test that changes a table puts it back before it ends.
 */
#pragma once
// A scratch database with tables sized around the page size, an App connected to it and
// a view filled from its catalog, plus helpers that drive keys through handle_key_event.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.hpp"
#include "test_db.hpp"
#include "ui/handle_key_event.hpp"

namespace fw::ui::test {

inline constexpr const char* UI_KEYS_FIXTURE = R"sql(
  CREATE TABLE public.small (id int, name text);
  INSERT INTO public.small VALUES (1, 'a'), (2, NULL), (3, E'tab\there\nline');
  CREATE TABLE public.exact500 (n int);
  INSERT INTO public.exact500 SELECT g FROM generate_series(1, 500) g;
  CREATE TABLE public.over501 (n int);
  INSERT INTO public.over501 SELECT g FROM generate_series(1, 501) g;
  CREATE TABLE public.paged (n int);
  INSERT INTO public.paged SELECT g FROM generate_series(1, 1200) g;
  CREATE TABLE public.growing (n int);
  INSERT INTO public.growing VALUES (1), (2), (3);
  CREATE TABLE public.doomed (n int);
  INSERT INTO public.doomed VALUES (42);
  CREATE VIEW public.v_small AS SELECT id FROM public.small;
)sql";

// ch builds a character key, ctrl adds CONTROL to it, and named builds a key that has no
// character.
inline fw::term::KeyEvent ch(char32_t c, fw::term::KeyModifiers m = fw::term::KeyModifiers::NONE) {
  return fw::term::KeyEvent{fw::term::KeyCode::character(c), m};
}
inline fw::term::KeyEvent ctrl(char32_t c) { return ch(c, fw::term::KeyModifiers::CONTROL); }
inline fw::term::KeyEvent named(fw::term::Key k) { return fw::term::KeyEvent{fw::term::KeyCode(k)}; }

class UiKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a test database, db_ stays null; SetUp runs FW_REQUIRE_DB before it reads
    // db_->name().
    if (fw::test::test_db() == nullptr) return;
    db_ = new fw::test::ScratchDatabase("fw_ui_keys", UI_KEYS_FIXTURE);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  void SetUp() override {
    FW_REQUIRE_DB();
    const auto* t = fw::test::test_db();
    app.connect(ConnectionConfig{t->host, t->port, db_->name(), t->user, t->password});
    state.table_view.set_catalog(*app.catalog);
  }

  static void sql(const std::string& text) { fw::test::admin_sql(text, db_->name()); }

  void press(const fw::term::KeyEvent& key) { handle_key_event(state, key, app); }
  void type(std::string_view text) {
    // A line feed becomes Enter. Every other byte is pressed as its own key, so multi-byte UTF-8
    // goes in one byte at a time. The cast through unsigned char keeps bytes above 0x7f from
    // turning into negative code points.
    for (char c : text)
      press(c == '\n' ? named(fw::term::Key::Enter) : ch(static_cast<unsigned char>(c)));
  }
  // Selects the table with this key in the Tables list and shows it (Esc loads on Browse).
  void show(const std::string& key) {
    auto& keys = state.table_view.nav.tables.keys;
    auto it = std::find(keys.begin(), keys.end(), key);
    // An ASSERT in a void helper returns only from show, so the caller goes on with the old
    // selection.
    ASSERT_NE(it, keys.end()) << key;
    state.table_view.nav.tables.selected = static_cast<std::size_t>(it - keys.begin());
    press(named(fw::term::Key::Esc));
  }
  std::string first_cell() const {
    const auto& rows = state.table_view.browse.rows;
    // Returns empty text when there are no rows or the first row has no cells.
    return rows.empty() || rows[0].empty() ? "" : std::string(rows[0][0].display_text());
  }

  static fw::test::ScratchDatabase* db_;
  App app;
  UiState state;
};

inline fw::test::ScratchDatabase* UiKeysTest::db_ = nullptr;

}  // namespace fw::ui::test
