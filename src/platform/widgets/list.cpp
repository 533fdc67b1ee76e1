/*
 * Keeps a list cursor in range and scrolls the least amount needed, then draws each entry line by
 * line. A gutter appears only while an entry is selected, and the highlight is patched over the
 * rows that were drawn. keep_in_view is the same cursor step on its own, with entry heights
 * supplied by a callback.
 */
#include "platform/widgets/list.hpp"

#include <algorithm>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

namespace {

// Moves offset the least that brings `selected` (with its height) into `rows` rows.
std::size_t scroll_into_view(const std::function<std::size_t(std::size_t)>& height,
                             std::size_t offset, std::size_t selected, std::size_t rows) {
  // Scrolling up puts the selected entry on the top row.
  if (selected < offset) return selected;
  // Rows from offset to the end of the selected entry.
  std::size_t used = 0;
  for (std::size_t i = offset; i <= selected; ++i) used += height(i);
  // Entries are dropped from the top but never past the selected one, so an entry taller than the
  // area shows from its top. With heights 1, rows 3, offset 0 and selected 5, used is 6 and offset
  // ends at 3.
  while (used > rows && offset < selected) {
    used -= height(offset);
    ++offset;
  }
  return offset;
}

}  // namespace

void keep_in_view(ListState& state, std::size_t count,
                  const std::function<std::size_t(std::size_t)>& height, std::size_t rows) {
  if (count == 0) {
    state.selected.reset();
    state.offset = 0;
    return;
  }
  // Both the cursor and the offset are clamped to the last entry before scrolling, so that
  // height(i) is only ever asked of valid entries.
  if (state.selected && *state.selected >= count) state.selected = count - 1;
  if (state.offset >= count) state.offset = count - 1;
  if (state.selected) state.offset = scroll_into_view(height, state.offset, *state.selected, rows);
}

void List::render(const Rect& area, Buffer& buf) const {
  // Nothing selected means no gutter and no highlight.
  ListState state;
  // A fresh state has no selection and offset 0.
  render(area, buf, state);
}

void List::render(const Rect& area, Buffer& buf, ListState& state) const {
  const Rect inner = render_base(area, buf, style, block);

  // This runs before the early return, so the caller's state is clamped even when nothing is
  // drawn.
  keep_in_view(
      state, items.size(), [&](std::size_t i) { return items[i].height(); }, inner.height);
  if (items.empty() || inner.is_empty()) return;

  const std::size_t gutter = state.selected ? display_width(highlight_symbol) : 0;
  const std::string blank_gutter(gutter, ' ');
  std::uint16_t y = inner.y;
  for (std::size_t i = state.offset; i < items.size() && y < inner.bottom(); ++i) {
    const ListItem& item = items[i];
    const bool is_selected = state.selected && *state.selected == i;
    const std::uint16_t item_top = y;
    for (std::size_t li = 0; li < item.content.lines.size() && y < inner.bottom(); ++li, ++y) {
      const Rect row{inner.x, y, inner.width, 1};
      buf.set_style(row, item.style);
      std::uint16_t x = inner.x;
      if (gutter > 0) {
        const std::string& g = (is_selected && li == 0) ? highlight_symbol : blank_gutter;
        x = buf.set_stringn(x, y, g, std::min<std::size_t>(gutter, inner.width), Style{});
        // Text starts at the full gutter width whatever the symbol wrote, clamped to the right
        // edge.
        x = static_cast<std::uint16_t>(std::min<std::size_t>(inner.x + gutter, inner.right()));
      }
      if (x < inner.right()) {
        const Line& line = item.content.lines[li];
        const std::size_t room = inner.right() - x;
        const Alignment a =
            line.alignment.value_or(item.content.alignment.value_or(Alignment::Left));
        const std::size_t w = line.width();
        std::uint16_t lx = x;
        if (w < room && a == Alignment::Center) lx = static_cast<std::uint16_t>(x + (room - w) / 2);
        if (w < room && a == Alignment::Right) lx = static_cast<std::uint16_t>(x + (room - w));
        buf.set_line(lx, y, line, room - (lx - x), item.content.style);
      }
    }
    // The highlight covers only the rows of the entry that were drawn, and it is applied over the
    // text styles.
    if (is_selected) {
      buf.set_style(Rect{inner.x, item_top, inner.width, static_cast<std::uint16_t>(y - item_top)},
                    highlight_style);
    }
  }
}

}  // namespace fw::widgets
