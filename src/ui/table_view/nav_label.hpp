#pragma once
// A navigation list entry's label, "name  count", and how it is cut to fit a width: a
// count cut at the list's edge would read as another, smaller number.
#include <cstddef>
#include <string>
#include <string_view>

namespace fw::ui {

// Between a table's name and its row count in the label.
inline constexpr std::string_view NAV_COUNT_SEPARATOR = "  ";

// The label as it shows in `width` cells. Whole when it fits; else the name gives way
// first, cut to end in "…" before the separator and the count; when not even that fits,
// the count alone, itself cut to end in "…" when it does not fit whole. A text without
// the separator (a key shown without a label) is cut at the edge as any text.
std::string fit_nav_label(std::string_view label, std::size_t width);

}  // namespace fw::ui
