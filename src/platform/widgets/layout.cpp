/*
 * Cuts a rectangle into pieces along one axis. The margins come off first. Then each constraint
 * gets its own size in order, with spacing taken before it. Leftover cells go to the fill pieces
 * by weight, or else to the last at-least piece. Any cells still unused are placed according to
 * flex. centered_rect runs this twice, once per axis, with a single centred piece each time.
 */
#include "platform/widgets/layout.hpp"

#include <algorithm>

namespace fw::widgets {

namespace {

// Shares `amount` among weights with cumulative rounding, so the parts add up exactly.
void share(std::uint32_t amount, const std::vector<std::uint32_t>& weights,
           std::vector<std::uint32_t>& out) {
  // Cumulative rounding: amount 10 over weights 1,1,1 gives rounded cumulative targets 3, 7 and
  // 10, so the parts are 3, 4 and 3. With all weights zero, out is left unchanged.
  std::uint64_t total = 0;
  for (auto w : weights) total += w;
  if (total == 0) return;
  std::uint64_t cum = 0;
  std::uint64_t given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    cum += weights[i];
    const std::uint64_t upto = (std::uint64_t{amount} * cum + total / 2) / total;
    out[i] += static_cast<std::uint32_t>(upto - given);
    given = upto;
  }
}

}  // namespace

std::vector<Rect> Layout::split(const Rect& outer) const {
  const Rect area = outer.inner(horizontal_margin, vertical_margin);
  const std::size_t n = constraints.size();
  std::vector<Rect> out(n);
  if (n == 0) return out;

  const bool horizontal = direction == Direction::Horizontal;
  const std::uint32_t total = horizontal ? area.width : area.height;
  // Gaps are taken in order with the pieces, so the first pieces keep their size when short.
  std::uint32_t remaining = total;

  std::vector<std::uint32_t> size(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = constraints[i];
    std::uint32_t want = 0;
    switch (c.kind) {
      case Constraint::Kind::Length:
      case Constraint::Kind::Min:
      case Constraint::Kind::Max: want = c.value; break;
      case Constraint::Kind::Percentage:
        // A percentage is taken of the whole axis, not of what is left, and is capped at 100.
        want = total * std::min<std::uint32_t>(c.value, 100) / 100;
        break;
      case Constraint::Kind::Fill: want = 0; break;
    }
    // The gap before a piece is clamped to what remains, so `remaining` never underflows.
    if (i > 0) remaining -= std::min<std::uint32_t>(spacing, remaining);
    // A fill piece wants 0 here and only grows in the sharing step below.
    size[i] = std::min(want, remaining);
    remaining -= size[i];
  }

  if (remaining > 0) {
    std::vector<std::uint32_t> fill_w(n, 0);
    bool any_fill = false;
    std::size_t last_min = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (constraints[i].kind == Constraint::Kind::Fill) {
        fill_w[i] = constraints[i].value;
        any_fill = any_fill || constraints[i].value > 0;
      } else if (constraints[i].kind == Constraint::Kind::Min) {
        last_min = i;
      }
    }
    // A fill weight of 0 takes no share; when every fill weight is 0, the leftover goes to the
    // last at-least piece instead.
    if (any_fill) {
      share(remaining, fill_w, size);
      remaining = 0;
    } else if (last_min < n) {
      // Grid columns stay as narrow as their content; the last one takes the rest.
      size[last_min] += remaining;
      remaining = 0;
    }
  }

  std::uint32_t lead = 0;
  // Flex only places cells that no piece took: with 5 left, Center leads by 2 and leaves 3 after
  // the pieces.
  if (flex == Flex::Center)
    lead = remaining / 2;
  else if (flex == Flex::End)
    lead = remaining;

  const std::uint32_t start = horizontal ? area.x : area.y;
  const std::uint32_t end = start + total;
  std::uint32_t pos = start + lead;
  for (std::size_t i = 0; i < n; ++i) {
    // Clamping to `end` keeps pieces inside the area even when spacing or the lead pushes `pos`
    // past it; such pieces get length 0.
    const std::uint32_t p = std::min(pos, end);
    const std::uint32_t len = std::min(size[i], end - p);
    if (horizontal)
      out[i] =
          Rect{static_cast<std::uint16_t>(p), area.y, static_cast<std::uint16_t>(len), area.height};
    else
      out[i] =
          Rect{area.x, static_cast<std::uint16_t>(p), area.width, static_cast<std::uint16_t>(len)};
    pos = p + len + spacing;
  }
  return out;
}

Rect centered_rect(const Rect& area, Constraint width, Constraint height) {
  // The horizontal pass fixes the width, and the vertical pass then centres within that column.
  const Rect column = Layout{Direction::Horizontal, {width}}.with_flex(Flex::Center).split(area)[0];
  return Layout{Direction::Vertical, {height}}.with_flex(Flex::Center).split(column)[0];
}

}  // namespace fw::widgets
