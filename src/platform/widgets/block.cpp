/*
 * Draws a Block into a Buffer and computes the area it leaves for content. inner trims the
 * rectangle by one cell per bordered side and then by the padding, clamping each step so width and
 * height stop at zero. render lays the style down, draws the edges, then the corners over the edge
 * ends, then the titles along the top and bottom rows between the corners. render_base combines
 * these steps for widgets and returns the inner rectangle.
 */
#include "platform/widgets/block.hpp"

#include <algorithm>

namespace fw::widgets {

namespace {

struct BorderSet {
  const char* top_left;
  const char* top_right;
  const char* bottom_left;
  const char* bottom_right;
  const char* vertical;
  const char* horizontal;
};

// Any value outside the four cases falls back to the Plain set.
BorderSet border_set(BorderType t) {
  switch (t) {
    case BorderType::Plain: return {"┌", "┐", "└", "┘", "│", "─"};
    case BorderType::Rounded: return {"╭", "╮", "╰", "╯", "│", "─"};
    case BorderType::Double: return {"╔", "╗", "╚", "╝", "║", "═"};
    case BorderType::Thick: return {"┏", "┓", "┗", "┛", "┃", "━"};
  }
  return {"┌", "┐", "└", "┘", "│", "─"};
}

// Subtraction that stops at zero: 3 minus 5 gives 0 instead of wrapping.
std::uint16_t sub(std::uint16_t a, std::uint32_t b) {
  return a > b ? static_cast<std::uint16_t>(a - b) : 0;
}

}  // namespace

Rect Block::inner(const Rect& area) const {
  // Works in 32 bits and casts back to 16 only at the end.
  std::uint32_t x = area.x, y = area.y, w = area.width, h = area.height;
  auto take_left = [&](std::uint32_t n) {
    // Taking more than is left empties the width: width 1 with a left border and left padding 2
    // moves x by 1 and ends at width 0.
    n = std::min(n, w);
    x += n;
    w -= n;
  };
  auto take_right = [&](std::uint32_t n) { w -= std::min(n, w); };
  auto take_top = [&](std::uint32_t n) {
    n = std::min(n, h);
    y += n;
    h -= n;
  };
  auto take_bottom = [&](std::uint32_t n) { h -= std::min(n, h); };
  if (borders.contains(Borders::LEFT)) take_left(1);
  if (borders.contains(Borders::RIGHT)) take_right(1);
  if (borders.contains(Borders::TOP)) take_top(1);
  if (borders.contains(Borders::BOTTOM)) take_bottom(1);
  take_left(padding.left);
  take_right(padding.right);
  take_top(padding.top);
  take_bottom(padding.bottom);
  return Rect{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
              static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

void Block::render(const Rect& raw_area, Buffer& buf) const {
  const Rect area = raw_area.intersection(buf.area());
  if (area.is_empty()) return;
  // The style goes down first; the border and title writes that follow are made on top of it.
  buf.set_style(area, style);
  const BorderSet s = border_set(border_type);
  const std::uint16_t x0 = area.x, y0 = area.y;
  // The area is non-empty here, so right() - 1 and bottom() - 1 cannot underflow.
  const std::uint16_t x1 = static_cast<std::uint16_t>(area.right() - 1);
  const std::uint16_t y1 = static_cast<std::uint16_t>(area.bottom() - 1);
  const bool top = borders.contains(Borders::TOP), bottom = borders.contains(Borders::BOTTOM);
  const bool left = borders.contains(Borders::LEFT), right = borders.contains(Borders::RIGHT);

  if (left)
    for (std::uint16_t y = y0; y <= y1; ++y) buf.set_string(x0, y, s.vertical, border_style);
  if (right)
    for (std::uint16_t y = y0; y <= y1; ++y) buf.set_string(x1, y, s.vertical, border_style);
  if (top)
    for (std::uint16_t x = x0; x <= x1; ++x) buf.set_string(x, y0, s.horizontal, border_style);
  if (bottom)
    for (std::uint16_t x = x0; x <= x1; ++x) buf.set_string(x, y1, s.horizontal, border_style);
  // Corners are written after the edges and replace the edge glyph at each end.
  if (top && left) buf.set_string(x0, y0, s.top_left, border_style);
  if (top && right) buf.set_string(x1, y0, s.top_right, border_style);
  if (bottom && left) buf.set_string(x0, y1, s.bottom_left, border_style);
  if (bottom && right) buf.set_string(x1, y1, s.bottom_right, border_style);

  // Titles sit between the corners; several on one border follow each other.
  const std::uint16_t tx = left ? static_cast<std::uint16_t>(x0 + 1) : x0;
  // Titles get the columns between the side borders: width 10 with both sides bordered gives 8
  // columns, starting at x0 + 1.
  const std::uint16_t tw = sub(area.width, std::uint32_t{left} + std::uint32_t{right});
  if (tw == 0) return;
  for (const TitlePosition pos : {TitlePosition::Top, TitlePosition::Bottom}) {
    const std::uint16_t ty = pos == TitlePosition::Top ? y0 : y1;
    std::uint16_t left_x = tx;  // next free column for left-aligned titles
    for (const auto& t : titles) {
      if (t.position != pos) continue;
      const Alignment a = t.alignment.value_or(t.content.alignment.value_or(Alignment::Left));
      const std::size_t w = t.content.width();
      std::uint16_t x = left_x;
      // Left titles get what the earlier left titles left over: with tw 8, a first title ending at
      // tx + 3 leaves 5.
      std::size_t room = tw - (left_x - tx);
      if (a == Alignment::Center) {
        // Centred: tw 8 and a title of width 3 give x = tx + 2. A title wider than tw starts at tx
        // and is cut at room.
        x = static_cast<std::uint16_t>(tx + (w < tw ? (tw - w) / 2 : 0));
        room = tw - (x - tx);
      } else if (a == Alignment::Right) {
        x = static_cast<std::uint16_t>(tx + (w < tw ? tw - w : 0));
        room = tw - (x - tx);
      }
      const std::uint16_t end = buf.set_line(x, ty, t.content, room);
      // Only left-aligned titles advance left_x; centred and right-aligned ones are placed without
      // regard to the others.
      if (a == Alignment::Left) left_x = end;
    }
  }
}

Rect render_base(const Rect& raw_area, Buffer& buf, const Style& style,
                 const std::optional<Block>& block) {
  const Rect area = raw_area.intersection(buf.area());
  buf.set_style(area, style);
  // Without a block, the whole clipped area goes to the content.
  if (!block) return area;
  block->render(area, buf);
  return block->inner(area);
}

}  // namespace fw::widgets
