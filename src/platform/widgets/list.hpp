#pragma once
// A vertical list with a persistent cursor. Drawing keeps the cursor in
// range and scrolls the least that shows the selected entry.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/block.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/text.hpp"

namespace fw::widgets {

struct ListState {
  std::optional<std::size_t> selected;
  std::size_t offset = 0;  // first entry shown
  bool operator==(const ListState&) const = default;
};

struct ListItem {
  Text content;  // one row per line
  Style style;

  ListItem() = default;
  ListItem(Text t, Style s = {}) : content(std::move(t)), style(s) {}
  ListItem(Line l, Style s = {}) : content(std::move(l)), style(s) {}
  ListItem(const char* s) : content(s) {}
  ListItem(std::string s) : content(s) {}
  std::size_t height() const { return content.lines.size(); }
};

struct List {
  std::vector<ListItem> items;
  Style style;  // over the whole area before the box
  std::optional<Block> block;
  Style highlight_style;         // patched over the selected entry's whole row(s)
  std::string highlight_symbol;  // in the gutter of the selected entry; "" for none

  // Without a cursor: from the first entry, nothing highlighted.
  void render(const Rect& area, Buffer& buf) const;
  // With a cursor: clamps state.selected, adjusts state.offset, draws the gutter
  // (the symbol's width, present only while an entry is selected).
  void render(const Rect& area, Buffer& buf, ListState& state) const;
};

// What rendering does to the cursor of `count` entries, entry i being `height(i)` rows
// high, in a list area `rows` high: lets a caller with many entries build only those
// from the resulting offset on.
void keep_in_view(ListState& state, std::size_t count,
                  const std::function<std::size_t(std::size_t)>& height, std::size_t rows);

}  // namespace fw::widgets
