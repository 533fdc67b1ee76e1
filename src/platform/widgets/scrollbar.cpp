/*
 * Draws a vertical scrollbar down the rightmost column of the area clipped to the buffer: the
 * begin symbol on the top row, the end symbol on the bottom row if a second row exists, and a
 * track between them with a thumb sized and placed from the ScrollbarState.
 */
#include "platform/widgets/scrollbar.hpp"

#include <algorithm>

namespace fw::widgets {

namespace {
// Rounds halves up: round_div(7, 2) is 4.
std::size_t round_div(std::size_t num, std::size_t den) { return (num + den / 2) / den; }
}  // namespace

void Scrollbar::render(const Rect& raw_area, Buffer& buf, const ScrollbarState& state) const {
  const Rect area = raw_area.intersection(buf.area());
  if (area.is_empty() || state.content_length == 0) return;
  const std::uint16_t x = static_cast<std::uint16_t>(area.right() - 1);
  const std::uint16_t top = area.y;
  std::uint16_t bottom = area.bottom();  // one past

  std::uint16_t track_top = top;
  if (bottom > track_top) {
    buf.set_string(x, track_top, begin_symbol, begin_style);
    ++track_top;
  }
  if (bottom > track_top) {
    --bottom;
    buf.set_string(x, bottom, end_symbol, end_style);
  }
  const std::size_t track = bottom - track_top;
  if (track == 0) return;

  const std::size_t viewport =
      state.viewport_content_length == 0 ? area.height : state.viewport_content_length;
  const std::size_t position = std::min(state.position, state.content_length - 1);
  const std::size_t max = state.content_length - 1 + viewport;
  // Example: content 10, viewport 5 and track 6 give max 14 and a thumb of round(30/14) = 2 cells;
  // at position 9 it starts at round(54/14) = 4, so it ends on the track's last cell.
  std::size_t thumb_start = round_div(position * track, max);
  std::size_t thumb_len = std::max<std::size_t>(1, round_div(viewport * track, max));
  thumb_len = std::min(thumb_len, track);
  thumb_start = std::min(thumb_start, track - thumb_len);

  for (std::size_t i = 0; i < track; ++i) {
    const auto y = static_cast<std::uint16_t>(track_top + i);
    if (i >= thumb_start && i < thumb_start + thumb_len)
      buf.set_string(x, y, thumb_symbol, thumb_style);
    else
      buf.set_string(x, y, track_symbol, track_style);
  }
}

}  // namespace fw::widgets
