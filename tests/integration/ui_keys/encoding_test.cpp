// The Browse grid of a table in a LATIN1 database shows its characters, cell for cell.
#include <gtest/gtest.h>

#include <string>

#include "app/app.hpp"
#include "platform/widgets/terminal.hpp"
#include "test_db.hpp"
#include "ui/draw_ui.hpp"
#include "ui/handle_key_event.hpp"

namespace fw::ui::test {
namespace {

// Each row of the screen as the characters of its cells.
std::string screen_text(UiState& state, const Catalog& catalog) {
  // Draws one frame into an off-screen buffer of 100x30 cells and reads back each cell's symbol,
  // so the text is what draw_ui laid out rather than the raw row data.
  fw::widgets::Buffer buf(fw::widgets::Rect{0, 0, 100, 30});
  fw::widgets::Frame frame(buf, buf.area());
  draw_ui(state, frame, catalog);
  std::string out;
  for (std::uint16_t y = 0; y < buf.area().height; ++y) {
    for (std::uint16_t x = 0; x < buf.area().width; ++x) out += buf.at(x, y).symbol;
    out += '\n';
  }
  return out;
}

TEST(GridEncoding, CellsOfALatin1TableAreItsCharacters) {
  FW_REQUIRE_DB();
  // A database in a non-default encoding must be copied from template0, which is why it is named
  // here; the C locale suits LATIN1.
  const fw::test::ScratchDatabase db("fw_ui_latin1", R"sql(
    CREATE TABLE "crème" (id int, "café" text);
    INSERT INTO "crème" VALUES (1, 'café ü'), (2, '½ « » © ÿ');
  )sql",
                                     "ENCODING 'LATIN1' TEMPLATE template0 LC_COLLATE 'C' "
                                     "LC_CTYPE 'C'");
  const auto* t = fw::test::test_db();
  App app;
  app.connect(ConnectionConfig{t->host, t->port, db.name(), t->user, t->password});
  UiState state;
  state.table_view.set_catalog(*app.catalog);
  ASSERT_EQ(state.table_view.nav.tables.keys, std::vector<std::string>{"public.crème"});
  state.table_view.nav.tables.selected = 0;
  // Esc with the only table selected loads it into Browse.
  handle_key_event(state, fw::term::KeyEvent{fw::term::KeyCode(fw::term::Key::Esc)}, app);  // loads Browse

  const std::string screen = screen_text(state, *app.catalog);
  // The table name, the column heading and both values must appear in UTF-8 exactly as drawn.
  for (const char* shown : {"crème", "café", "café ü", "½ « » © ÿ"})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << " is not on\n" << screen;
  EXPECT_EQ(screen.find("\xef\xbf\xbd"), std::string::npos) << screen;  // no U+FFFD
}

}  // namespace
}  // namespace fw::ui::test
