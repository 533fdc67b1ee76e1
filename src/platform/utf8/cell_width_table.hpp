#pragma once
// The generated table behind utf8::cell_width (scripts/generate-cell-widths).
#include <cstddef>
#include <cstdint>

namespace utf8::detail {

struct WidthRange {
  char32_t first;
  char32_t last;
  std::int8_t width;  // 0, 2, or -1 for a code point that glibc calls not printable
};

// Sorted, not overlapping; code points in none of them are 1 cell wide.
extern const WidthRange WIDTH_RANGES[];
extern const std::size_t WIDTH_RANGE_COUNT;
// The glibc whose wcwidth the table copies.
extern const char GLIBC_VERSION[];

}  // namespace utf8::detail
