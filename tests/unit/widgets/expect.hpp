#pragma once
// Expected screens for widget tests: lines of text, then styles laid over rectangles.

#include <string>
#include <utility>
#include <vector>

#include "platform/widgets/buffer.hpp"

namespace fw::widgets::testing {

inline const Color ACCENT = Color::rgb(0, 230, 118);

inline Buffer screen(const std::vector<std::string>& lines,
                     const std::vector<std::pair<Rect, Style>>& styles = {}) {
  Buffer b = Buffer::with_lines(lines);
  for (const auto& [r, s] : styles) b.set_style(r, s);
  return b;
}

inline Rect row(std::uint16_t x, std::uint16_t y, std::uint16_t w) { return Rect{x, y, w, 1}; }

}  // namespace fw::widgets::testing
