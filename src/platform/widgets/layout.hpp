#pragma once
// Cutting a rectangle into consecutive pieces by constraints.
//
// Pieces are sized in order: exact, at-least, at-most and percentage pieces
// first get their own size, cut from the end when space is short (the last
// pieces shrink first, fill pieces before all of them); what is left goes to
// the fill pieces in proportion to their weights, or, without fill pieces,
// to the last at-least piece. Pieces never reach outside.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/widgets/geometry.hpp"

namespace fw::widgets {

struct Constraint {
  enum class Kind : std::uint8_t { Length, Min, Max, Percentage, Fill };
  Kind kind = Kind::Fill;
  std::uint16_t value = 1;

  static constexpr Constraint length(std::uint16_t n) { return {Kind::Length, n}; }  // exactly n
  static constexpr Constraint min(std::uint16_t n) { return {Kind::Min, n}; }        // at least n
  static constexpr Constraint max(std::uint16_t n) { return {Kind::Max, n}; }        // at most n
  static constexpr Constraint percentage(std::uint16_t p) { return {Kind::Percentage, p}; }
  static constexpr Constraint fill(std::uint16_t k) {
    return {Kind::Fill, k};
  }  // share k of the rest

  constexpr bool operator==(const Constraint&) const = default;
};

enum class Direction : std::uint8_t { Horizontal, Vertical };

// Where unused space goes when no piece takes it.
enum class Flex : std::uint8_t { Start, Center, End };

struct Layout {
  Direction direction = Direction::Vertical;
  std::vector<Constraint> constraints;
  std::uint16_t horizontal_margin = 0;  // cells off the left and right sides first
  std::uint16_t vertical_margin = 0;    // cells off the top and bottom first
  std::uint16_t spacing = 0;            // blank cells between pieces
  Flex flex = Flex::Start;

  static Layout vertical(std::vector<Constraint> c) {
    return Layout{Direction::Vertical, std::move(c)};
  }
  static Layout horizontal(std::vector<Constraint> c) {
    return Layout{Direction::Horizontal, std::move(c)};
  }

  Layout with_margin(std::uint16_t m) const {
    Layout l = *this;
    l.horizontal_margin = l.vertical_margin = m;
    return l;
  }
  Layout with_spacing(std::uint16_t s) const {
    Layout l = *this;
    l.spacing = s;
    return l;
  }
  Layout with_flex(Flex f) const {
    Layout l = *this;
    l.flex = f;
    return l;
  }

  // One rectangle per constraint, in order.
  std::vector<Rect> split(const Rect& area) const;

  // split() into a fixed number of pieces, for structured bindings:
  //   auto [left, right] = Layout::horizontal({...}).split_n<2>(area);
  template <std::size_t N>
  std::array<Rect, N> split_n(const Rect& area) const {
    const auto v = split(area);
    std::array<Rect, N> out{};
    for (std::size_t i = 0; i < N && i < v.size(); ++i) out[i] = v[i];
    return out;
  }
};

// The rectangle of the given width and height constraints, centred in area
// (the odd leftover cell goes right / below). Exactly-n constraints give
// min(n, area.width) by min(n, area.height).
Rect centered_rect(const Rect& area, Constraint width, Constraint height);

}  // namespace fw::widgets
