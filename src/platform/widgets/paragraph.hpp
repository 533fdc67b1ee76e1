#pragma once
// A text area: styled lines, cut at the right edge or wrapped at word boundaries.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/widgets/block.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/text.hpp"

namespace fw::widgets {

struct Wrap {
  // Drop the blanks at the start of every shown line (also the first one's indentation).
  bool trim = true;
};

struct Paragraph {
  Text text;
  Style style;  // over the whole area, then once more inside the box
  std::optional<Block> block;
  std::optional<Wrap> wrap;  // unset: lines are cut at the right edge
  Alignment alignment = Alignment::Left;
  std::uint16_t scroll = 0;  // shown lines skipped at the top

  void render(const Rect& area, Buffer& buf) const;

  // Bytes at the start of `line` (one line, no line feed) that drawing it as a line of
  // this text, `width` cells wide and at most `rows` rows high, can reach: nothing after
  // them can show. A caller may style only that much of a long line and cut it there;
  // the cells drawn stay the same.
  std::size_t reach(std::string_view line, std::uint16_t width, std::size_t rows) const;

  // Number of rows the text takes at this width (after wrapping).
  std::size_t line_count(std::uint16_t width) const;
};

}  // namespace fw::widgets
