#pragma once
// A text area: styled lines, cut at the right edge or wrapped at word boundaries.

#include <cstdint>
#include <optional>

#include "platform/widgets/block.hpp"
#include "platform/widgets/buffer.hpp"
#include "platform/widgets/text.hpp"

namespace widgets {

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

  // Number of rows the text takes at this width (after wrapping).
  std::size_t line_count(std::uint16_t width) const;
};

}  // namespace widgets
