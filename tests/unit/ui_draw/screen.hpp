#pragma once
// Renders whole screens from prepared states and finds texts on them by cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalog.hpp"
#include "platform/widgets/buffer.hpp"
#include "ui/ui_state.hpp"

namespace fw::ui::test {

struct Pos {
  std::uint16_t x = 0, y = 0;
};

// A catalog of public.users (42 rows), public.orders (no count), sales.Invoices (7)
// and one view report.v_sales; host "db.local", database "shop".
Catalog sample_catalog();
// A UiState filled from the catalog by hand (no clipboard, no loads).
UiState state_for(const Catalog& catalog);

fw::widgets::Buffer render(UiState& state, const Catalog& catalog, std::uint16_t width,
                       std::uint16_t height);

// The first place where `text` stands on one row, counted in cells.
std::optional<Pos> find(const fw::widgets::Buffer& buf, std::string_view text);
// The text of row y, from cell x, `cells` cells long.
std::string cells(const fw::widgets::Buffer& buf, Pos at, std::uint16_t count);
std::string row(const fw::widgets::Buffer& buf, std::uint16_t y);

// A row of text cells.
std::vector<CellValue> text_row(const std::vector<std::string>& values);

}  // namespace fw::ui::test
