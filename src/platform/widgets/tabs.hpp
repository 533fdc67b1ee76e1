#pragma once
// A one-row tab bar: padded titles separated by a divider, the selected
// title's own text patched with a highlight style.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/widgets/block.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/text.hpp"

namespace fw::widgets {

struct Tabs {
  std::vector<Line> titles;
  std::optional<std::size_t> selected;
  Style style;
  std::optional<Block> block;
  Style highlight_style;  // over the selected title's text only, not its padding
  Span divider{"│"};      // between titles, none after the last
  Span padding_left{" "};
  Span padding_right{" "};

  // Cut at the right edge, no ellipsis.
  void render(const Rect& area, Buffer& buf) const;
};

}  // namespace fw::widgets
