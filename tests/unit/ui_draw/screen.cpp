/*
 * The helpers the draw tests share. sample_catalog and state_for build a catalog and a UiState by
 * hand, render runs draw_ui on a fresh Buffer of the given size, and find, cells and row read the
 * drawn symbols back. find splits its text into UTF-8 characters and compares one per cell, left
 * to right and top to bottom. It therefore finds a text only within a single row, and only where
 * each character fills one cell.
 */
#include "screen.hpp"

#include "platform/widgets/terminal.hpp"
#include "ui/draw_ui.hpp"

namespace fw::ui::test {

Catalog sample_catalog() {
  Catalog c;
  c.host = "db.local";
  c.port = 5432;
  c.database = "shop";
  c.tables.push_back(Table{"users", "public", "", 42, {"id", "name"}});
  c.tables.push_back(Table{"orders", "public", "", std::nullopt, {"id"}});
  c.tables.push_back(Table{"Invoices", "sales", "", 7, {"no"}});
  c.views.push_back(Table{"v_sales", "report", "", std::nullopt, {"total"}});
  return c;
}

// nav_entry turns each table and view into one nav entry, in catalog order. Entry 0 is selected
// only when a list has entries, so an empty list keeps no selection.
UiState state_for(const Catalog& catalog) {
  UiState s;
  for (const Table& t : catalog.tables) {
    const auto [key, label] = nav_entry(t);
    s.table_view.nav.tables.keys.push_back(key);
    s.table_view.nav.tables.labels.push_back(label);
  }
  for (const Table& t : catalog.views) {
    const auto [key, label] = nav_entry(t);
    s.table_view.nav.views.keys.push_back(key);
    s.table_view.nav.views.labels.push_back(label);
  }
  if (!catalog.tables.empty()) s.table_view.nav.tables.selected = 0;
  if (!catalog.views.empty()) s.table_view.nav.views.selected = 0;
  return s;
}

// The frame covers the whole buffer. The state goes to draw_ui by non-const reference, so repeated
// renders in one test share it.
fw::widgets::Buffer render(UiState& state, const Catalog& catalog, std::uint16_t width,
                       std::uint16_t height) {
  fw::widgets::Buffer buf(fw::widgets::Rect{0, 0, width, height});
  fw::widgets::Frame frame(buf, buf.area());
  draw_ui(state, frame, catalog);
  return buf;
}

namespace {

// The characters of a text, one per cell (the texts here have no wide characters).
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xF0 and above means four bytes, 0xE0 three, 0xC0 two, and
    // anything lower, ASCII or a stray continuation byte, one. "╭" starts with 0xE2, so it is one
    // three-byte cell. substr clamps a sequence cut short at the end.
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::optional<Pos> find(const fw::widgets::Buffer& buf, std::string_view text) {
  const auto chars = characters(text);
  const auto& a = buf.area();
  for (std::uint16_t y = a.y; y < a.bottom(); ++y) {
    // The bound keeps the whole text inside the row. An empty text matches at the area's top-left
    // cell.
    for (std::uint16_t x = a.x; x + chars.size() <= a.right(); ++x) {
      bool ok = true;
      for (std::size_t i = 0; ok && i < chars.size(); ++i) ok = buf.at(x + i, y).symbol == chars[i];
      if (ok) return Pos{x, y};
    }
  }
  return std::nullopt;
}

std::string cells(const fw::widgets::Buffer& buf, Pos at, std::uint16_t count) {
  std::string out;
  // Counting stops at the right edge, so a count that runs past it yields a shorter text.
  for (std::uint16_t i = 0; i < count && at.x + i < buf.area().right(); ++i)
    out += buf.at(at.x + i, at.y).symbol;
  return out;
}

std::string row(const fw::widgets::Buffer& buf, std::uint16_t y) {
  return cells(buf, Pos{0, y}, buf.area().width);
}

std::vector<CellValue> text_row(const std::vector<std::string>& values) {
  std::vector<CellValue> out;
  for (const auto& v : values) out.push_back(CellValue::text(v));
  return out;
}

}  // namespace fw::ui::test
