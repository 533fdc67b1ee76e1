#pragma once
// A vertical scrollbar at the right edge of its area: begin arrow, track with
// a thumb, end arrow.

#include <cstddef>
#include <string>

#include "platform/widgets/buffer.hpp"

namespace fw::widgets {

struct ScrollbarState {
  std::size_t content_length = 0;
  std::size_t position = 0;
  std::size_t viewport_content_length = 0;  // 0: the scrollbar's own height
  bool operator==(const ScrollbarState&) const = default;
};

struct Scrollbar {
  std::string begin_symbol = "▲";
  std::string end_symbol = "▼";
  std::string track_symbol = "║";
  std::string thumb_symbol = "█";
  Style begin_style;
  Style end_style;
  Style track_style;
  Style thumb_style;

  // Nothing is drawn for a content length of 0. The thumb is
  // round(viewport * track / max) long at round(position * track / max),
  // max = content_length - 1 + viewport, so the last position reaches the bottom.
  void render(const Rect& area, Buffer& buf, const ScrollbarState& state) const;
};

}  // namespace fw::widgets
