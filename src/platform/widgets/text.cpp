/*
 * Measures styled text in cells and builds Text from plain strings: a Span's width is
 * display_width of its content, a Line's is the sum over its spans, and a Text's is its widest
 * line.
 */
#include "platform/widgets/text.hpp"

#include <algorithm>

#include "platform/widgets/unicode.hpp"

namespace fw::widgets {

std::size_t Span::width() const { return display_width(content); }

std::size_t Line::width() const {
  std::size_t w = 0;
  for (const auto& s : spans) w += s.width();
  return w;
}

// Splits at every line feed, so an empty string or a trailing "\n" still adds one empty line, as
// in "a\n" giving "a" and "".
Text::Text(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const auto nl = text.find('\n', start);
    lines.emplace_back(
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

Text Text::styled(std::string_view text, Style style) {
  Text t(text);
  for (auto& l : t.lines) l.style = style;
  return t;
}

std::size_t Text::width() const {
  std::size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.width());
  return w;
}

}  // namespace fw::widgets
