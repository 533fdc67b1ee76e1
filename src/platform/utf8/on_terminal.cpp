/*
 * Decides how each code point reaches a terminal and how many cells it takes; terminal_char does
 * the work, while on_terminal and cell_width each return one of its fields.
 */
#include "platform/utf8/on_terminal.hpp"

#include <algorithm>

#include "platform/utf8/cell_width_table.hpp"

namespace utf8 {

int wcwidth_of(char32_t c) noexcept {
  using detail::WIDTH_RANGES;
  if (c >= 0x20 && c < 0x7F) return 1;
  const auto* end = WIDTH_RANGES + detail::WIDTH_RANGE_COUNT;
  // Finds the first range that starts after c; the range just before it is the only one that can
  // hold c, since the ranges are sorted and do not overlap.
  const auto* it = std::upper_bound(
      WIDTH_RANGES, end, c, [](char32_t v, const detail::WidthRange& r) { return v < r.first; });
  if (it == WIDTH_RANGES) return 1;
  --it;
  return c <= it->last ? it->width : 1;
}

TerminalChar terminal_char(char32_t c) noexcept {
  if (c >= 0x20 && c < 0x7F) return {OnTerminal::shown, 1};
  // Tested before is_control, which also covers the tab (0x09).
  if (c == U'\t') return {OnTerminal::blank, 1};
  if (is_control(c)) return {OnTerminal::replaced, 1};
  if (is_bidi_control(c)) return {OnTerminal::dropped, 0};
  const int w = wcwidth_of(c);
  return w < 0 ? TerminalChar{OnTerminal::replaced, 1} : TerminalChar{OnTerminal::shown, w};
}

OnTerminal on_terminal(char32_t c) noexcept { return terminal_char(c).use; }

int cell_width(char32_t c) noexcept { return terminal_char(c).width; }

std::string_view width_table_glibc_version() noexcept { return detail::GLIBC_VERSION; }

}  // namespace utf8
