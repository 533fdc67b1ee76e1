/*
 * Fits a "name  count" navigation label into a width, cutting the name before the count.
 */
#include "ui/table_view/nav_label.hpp"

#include "platform/widgets/unicode.hpp"

namespace fw::ui {

namespace {

constexpr std::string_view ELLIPSIS = "…";  // one cell

}  // namespace

std::string fit_nav_label(std::string_view label, std::size_t width) {
  if (widgets::display_width(label) <= width) return std::string(label);
  // The count is digits or "?", with no blank in it: the last separator is before it.
  const std::size_t at = label.rfind(NAV_COUNT_SEPARATOR);
  if (at == std::string_view::npos) return std::string(widgets::prefix_within(label, width));
  const std::string_view name = label.substr(0, at);
  const std::string_view count = label.substr(at + NAV_COUNT_SEPARATOR.size());
  const std::size_t count_width = widgets::display_width(count);
  const std::size_t tail = NAV_COUNT_SEPARATOR.size() + count_width;
  // "orders  1200" in 9 cells has a tail of 6 (2 + 4), so the name is cut to 2 cells: "or…  1200".
  if (width >= tail + 1) {
    std::string out(widgets::prefix_within(name, width - tail - 1));
    out += ELLIPSIS;
    out += NAV_COUNT_SEPARATOR;
    out += count;
    return out;
  }
  // In 5 cells only "1200" fits; in 3 cells the count itself is cut to "12…".
  if (count_width <= width) return std::string(count);
  if (width == 0) return {};
  std::string out(widgets::prefix_within(count, width - 1));
  out += ELLIPSIS;
  return out;
}

}  // namespace fw::ui
