// What a frame costs with a huge value or text on screen, counted as the bytes
// allocated while drawing. The screen is the same whether drawing lays out all of a
// value or only what shows, so only the cost tells the two apart; a byte count, unlike a
// time, does not depend on the machine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/catalog.hpp"
#include "platform/widgets/paragraph.hpp"
#include "platform/widgets/terminal.hpp"
#include "ui/draw_ui.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocated{0};

}  // namespace

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocated.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fw::ui {
namespace {

constexpr std::size_t HUGE_SIZE = 4'000'000;
// What a huge value may add to a frame: what the rows that show it take, whatever its
// size; a quarter of the size leaves room for that and still fails a frame that lays out
// all of the value once.
constexpr std::size_t ALLOWANCE = HUGE_SIZE / 4;

template <class F>
std::size_t bytes_allocated_by(F&& f) {
  allocated = 0;
  counting = true;
  f();
  counting = false;
  return allocated.load();
}

// Words and blanks without a line feed: all of it is one line.
std::string words(std::size_t size) {
  static const std::string word = "select lorem ipsum from dolor ";
  std::string s;
  s.reserve(size + word.size());
  while (s.size() < size) s += word;
  return s;
}

TEST(DrawCost, AParagraphLaysOutOnlyTheCellsItsAreaShows) {
  const std::string line = words(HUGE_SIZE);
  const std::optional<fw::widgets::Wrap> wraps[] = {std::nullopt, fw::widgets::Wrap{true},
                                                fw::widgets::Wrap{false}};
  for (const auto& wrap : wraps) {
    SCOPED_TRACE(wrap ? (wrap->trim ? "wrapped, trimmed" : "wrapped") : "cut");
    fw::widgets::Paragraph p;
    p.text = fw::widgets::Text(fw::widgets::Line(fw::widgets::Span(std::string_view(line))));
    p.wrap = wrap;
    fw::widgets::Buffer buf(fw::widgets::Rect{0, 0, 60, 8});
    EXPECT_LT(bytes_allocated_by([&] { p.render(buf.area(), buf); }), ALLOWANCE);
  }
}

struct Screen {
  Catalog catalog;
  UiState state;

  Screen() {
    catalog.host = "db.local";
    catalog.database = "shop";
    catalog.tables.push_back(Table{"notes", "public", "", 500, {"id", "body"}});
    TableView& v = state.table_view;
    v.set_catalog(catalog);
    v.browse.shown_table = "public.notes";
    v.browse.columns = {"id", "body"};
    for (int r = 0; r < 500; ++r)
      v.browse.rows.push_back({CellValue::text(std::to_string(r + 1)), CellValue::text("note")});
  }

  std::size_t frame_bytes() {
    fw::widgets::Buffer buf(fw::widgets::Rect{0, 0, 160, 40});
    fw::widgets::Frame frame(buf, buf.area());
    return bytes_allocated_by([&] { draw_ui(state, frame, catalog); });
  }
};

TEST(DrawCost, AHugeCellUnderTheBrowseCursorCostsWhatShowsOfIt) {
  Screen s;
  TableView& v = s.state.table_view;
  v.browse.grid.selected = 0;
  v.browse.grid.selected_column = 2;
  const std::size_t small = s.frame_bytes();
  v.browse.rows[0][1] = CellValue::text(words(HUGE_SIZE));
  // The grid's cell and the preview both show it.
  EXPECT_LT(s.frame_bytes(), small + ALLOWANCE);
}

TEST(DrawCost, AHugeEditorTextCostsWhatTheEditorShows) {
  Screen s;
  TableView& v = s.state.table_view;
  v.right_tab = RightTab::Query;
  v.editor.query = "select 1;\n";
  const std::size_t small = s.frame_bytes();
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"many lines", [] {
         std::string t;
         while (t.size() < HUGE_SIZE) t += "select id, body from notes where id = 1;\n";
         return t;
       }()},
      {"one line", words(HUGE_SIZE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v.editor.query = c.text;
    EXPECT_LT(s.frame_bytes(), small + ALLOWANCE);
  }
}

}  // namespace
}  // namespace fw::ui
