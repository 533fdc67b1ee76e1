#pragma once
// Screen geometry in character cells. All arithmetic saturates so that a
// rectangle never wraps around past the 16-bit range.

#include <algorithm>
#include <cstdint>

namespace fw::widgets {

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  constexpr bool operator==(const Rect&) const = default;

  constexpr std::uint32_t area() const { return std::uint32_t{width} * height; }
  constexpr bool is_empty() const { return width == 0 || height == 0; }

  constexpr std::uint16_t left() const { return x; }
  constexpr std::uint16_t top() const { return y; }
  // One past the last column / row, saturated at 65535.
  constexpr std::uint16_t right() const { return sat(std::uint32_t{x} + width); }
  constexpr std::uint16_t bottom() const { return sat(std::uint32_t{y} + height); }

  // The rectangle with `margin` cells taken off every side; empty (at the
  // old top-left corner moved in) when it is narrower or lower than 2*margin.
  constexpr Rect inner(std::uint16_t margin) const { return inner(margin, margin); }
  constexpr Rect inner(std::uint16_t horizontal, std::uint16_t vertical) const {
    const std::uint32_t h2 = 2u * horizontal;
    const std::uint32_t v2 = 2u * vertical;
    if (width < h2 || height < v2)
      return Rect{sat(std::uint32_t{x} + horizontal), sat(std::uint32_t{y} + vertical), 0, 0};
    return Rect{sat(std::uint32_t{x} + horizontal), sat(std::uint32_t{y} + vertical),
                static_cast<std::uint16_t>(width - h2), static_cast<std::uint16_t>(height - v2)};
  }

  constexpr bool contains(std::uint16_t px, std::uint16_t py) const {
    return px >= x && px < right() && py >= y && py < bottom();
  }

  constexpr Rect intersection(const Rect& o) const {
    const std::uint16_t x1 = std::max(x, o.x);
    const std::uint16_t y1 = std::max(y, o.y);
    const std::uint16_t x2 = std::min(right(), o.right());
    const std::uint16_t y2 = std::min(bottom(), o.bottom());
    if (x2 <= x1 || y2 <= y1) return Rect{x1, y1, 0, 0};
    return Rect{x1, y1, static_cast<std::uint16_t>(x2 - x1), static_cast<std::uint16_t>(y2 - y1)};
  }

  // Width/height clipped so the rectangle ends at 65535 at most.
  static constexpr Rect clipped(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                std::uint16_t h) {
    return Rect{x, y, static_cast<std::uint16_t>(sat(std::uint32_t{x} + w) - x),
                static_cast<std::uint16_t>(sat(std::uint32_t{y} + h) - y)};
  }

 private:
  static constexpr std::uint16_t sat(std::uint32_t v) {
    return v > 0xFFFFu ? 0xFFFFu : static_cast<std::uint16_t>(v);
  }
};

}  // namespace fw::widgets
