// Copies through the real clipboard of a private X server, read back by xclip as
// another program would paste them.
#include <stdlib.h>

#include "run_process.hpp"
#include "ui_fixture.hpp"
#include "xvfb.hpp"

namespace fw::ui::test {
namespace {

using fw::term::Key;

// Sets or unsets an environment variable for one scope.
class EnvOverride {
 public:
  // Saves the current value before changing it so the destructor can restore it. An unset variable
  // leaves old_ empty, so the destructor unsets it again instead of setting it to empty text. A
  // null value unsets the variable.
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Points at the caller's string, which must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

class ClipboardKeysTest : public UiKeysTest {
 protected:
  // One X server serves the whole suite. release() hands ownership to the raw static pointer,
  // which TearDownTestSuite frees. A failed start leaves server_ null and why_ holding the reason.
  static void SetUpTestSuite() {
    UiKeysTest::SetUpTestSuite();
    server_ = PrivateXServer::start(why_).release();
  }
  static void TearDownTestSuite() {
    // Deleting the server stops Xvfb before the base class tears down the database.
    delete server_;
    server_ = nullptr;
    UiKeysTest::TearDownTestSuite();
  }
  void SetUp() override {
    // The server is checked before the base SetUp, so a missing Xvfb is reported on its own.
    if (server_ == nullptr) {
      FW_SKIP_OR_FAIL_IN_CI() << "Xvfb did not start: " << why_;
    }
    UiKeysTest::SetUp();
    if (IsSkipped()) return;
    // The overrides last only until SetUp returns. TableView::create runs inside them, so the
    // clipboard it makes uses the private display and not a Wayland session.
    EnvOverride display("DISPLAY", server_->display().c_str());
    EnvOverride wayland("WAYLAND_DISPLAY", nullptr);
    state.table_view = TableView::create();
    state.table_view.set_catalog(*app.catalog);
    // Without any display the clipboard is null (the last test shows this), so null here means the
    // private server was not reached.
    ASSERT_NE(state.table_view.clipboard, nullptr);
  }

  // Reads the clipboard selection from a separate xclip process, as a paste in another program
  // would. DISPLAY is passed on the command line because the overrides from SetUp are gone by now.
  // A nonzero exit fails the test but does not stop it, and the output is still returned.
  static std::string paste() {
    auto r = fw::test::run_process(
        {"/usr/bin/env", "DISPLAY=" + server_->display(), "xclip", "-o", "-selection", "clipboard"},
        "", 10);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  static PrivateXServer* server_;
  static std::string why_;
};

PrivateXServer* ClipboardKeysTest::server_ = nullptr;
std::string ClipboardKeysTest::why_;

TEST_F(ClipboardKeysTest, YankAndCopyMenuReachOtherPrograms) {
  show("public.small");
  auto& v = state.table_view;
  // y yanks the selected cell; on the first row of public.small that is id 1.
  press(ch('y'));
  EXPECT_EQ(paste(), "1");

  press(ch('k'));
  press(ch('k'));  // row 2: the cell with a tab and a line feed
  press(ch('l'));
  press(ch('j'));  // column 0 copies the first cell
  v.browse.grid.selected_column = 2;
  press(ch('y'));
  EXPECT_EQ(paste(), "tab\there\nline");

  // Copy menu: Row with headers of row 1 (2, NULL).
  press(ch('i'));
  // Ctrl+C opens the copy menu, and two Downs reach its third entry.
  press(ctrl('c'));
  ASSERT_TRUE(v.copy_menu_open);
  press(named(Key::Down));
  press(named(Key::Down));
  press(named(Key::Enter));
  EXPECT_FALSE(v.copy_menu_open);
  EXPECT_EQ(paste(), "id\tname\n2\tnull");

  // c opens the same menu; four Downs reach the entry that copies the whole table with its header.
  // Rows are joined by line feeds and cells by tabs, and NULL comes out as null.
  press(ch('c'));
  for (int i = 0; i < 4; ++i) press(named(Key::Down));
  press(named(Key::Enter));
  const std::string all = "id\tname\n1\ta\n2\tnull\n3\ttab\there\nline";
  EXPECT_EQ(paste(), all);

  // The program moves on (another table, the editor); the text stays served.
  show("public.paged");
  press(ch(';'));
  for (char c : std::string("select 1")) press(ch(static_cast<unsigned char>(c)));
  // Read twice to show that the text stays served after a paste.
  EXPECT_EQ(paste(), all);
  EXPECT_EQ(paste(), all);
}

TEST_F(ClipboardKeysTest, EmptyCellYanksEmptyTextWhileTheMenuValueKeepsTheClipboard) {
  sql("CREATE TABLE public.blank AS SELECT ''::text AS s");
  // A fresh App connects after the table exists, so its catalog lists public.blank; the fixture's
  // app connected before the table was made.
  App fresh;
  const auto* t = fw::test::test_db();
  fresh.connect(ConnectionConfig{t->host, t->port, db_->name(), t->user, t->password});
  state.table_view.set_catalog(*fresh.catalog);
  auto& keys = state.table_view.nav.tables.keys;
  state.table_view.nav.tables.selected =
      std::find(keys.begin(), keys.end(), "public.blank") - keys.begin();
  handle_key_event(state, named(Key::Esc), fresh);
  ASSERT_EQ(state.table_view.browse.rows.size(), 1u);

  // Seeds the clipboard so that an unchanged "before" proves the Value entry copied nothing.
  state.table_view.clipboard->set_text("before");
  handle_key_event(state, ch('c'), fresh);
  handle_key_event(state, named(Key::Enter), fresh);  // Value of an empty cell: nothing
  EXPECT_EQ(paste(), "before");
  handle_key_event(state, ch('y'), fresh);
  // y, unlike the menu, puts the empty text on the clipboard.
  EXPECT_EQ(paste(), "");
  sql("DROP TABLE public.blank");
}

// Runs on the base fixture, with no X server. Both variables are unset before create, so no
// clipboard is made.
TEST_F(UiKeysTest, WithoutADisplayEveryCopySucceedsAndCopiesNothing) {
  EnvOverride display("DISPLAY", nullptr);
  EnvOverride wayland("WAYLAND_DISPLAY", nullptr);
  state.table_view = TableView::create();
  ASSERT_EQ(state.table_view.clipboard, nullptr);
  state.table_view.set_catalog(*app.catalog);
  show("public.small");
  press(ch('y'));
  // kind steps through the menu's six entries (0 to 5 Downs); each one must close the menu even
  // without a clipboard.
  for (int kind = 0; kind < 6; ++kind) {
    press(ch('c'));
    for (int i = 0; i < kind; ++i) press(named(Key::Down));
    press(named(Key::Enter));
    EXPECT_FALSE(state.table_view.copy_menu_open);
  }
}

}  // namespace
}  // namespace fw::ui::test
