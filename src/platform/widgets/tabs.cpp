/*
 * Draws the titles left to right on the first inner row, each between left and right padding and
 * followed by the divider except after the last. Every write is limited to the cells left before
 * the right edge, and drawing stops once that edge is reached.
 */
#include "platform/widgets/tabs.hpp"

namespace fw::widgets {

void Tabs::render(const Rect& area, Buffer& buf) const {
  const Rect inner = render_base(area, buf, style, block);
  if (inner.is_empty()) return;

  const std::uint16_t y = inner.y;
  const std::uint16_t end = inner.right();
  std::uint16_t x = inner.x;
  for (std::size_t i = 0; i < titles.size() && x < end; ++i) {
    x = buf.set_span(x, y, padding_left, end - x);
    if (x >= end) break;
    const std::uint16_t start = x;
    x = buf.set_line(x, y, titles[i], end - x);
    if (selected && *selected == i)
      buf.set_style(Rect{start, y, static_cast<std::uint16_t>(x - start), 1}, highlight_style);
    if (x >= end) break;
    x = buf.set_span(x, y, padding_right, end - x);
    if (i + 1 < titles.size() && x < end) x = buf.set_span(x, y, divider, end - x);
  }
}

}  // namespace fw::widgets
