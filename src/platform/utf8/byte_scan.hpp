#pragma once
// Scanning text eight bytes at a time for the few bytes a writer or reader must stop at.
// Each test is exact about whether a word holds such a byte, never about which one: on a
// hit the caller looks at the bytes one by one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace utf8::scan {

inline constexpr std::uint64_t ONES = 0x0101010101010101u;
inline constexpr std::uint64_t HIGH = 0x8080808080808080u;

inline std::uint64_t load(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Nonzero when a byte of `word` is `byte`.
constexpr std::uint64_t has_byte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (ONES * byte);
  return (x - ONES) & ~x & HIGH;
}

// Nonzero when a byte of `word` is below `limit` (at most 0x80), or is 0x80 or above.
constexpr std::uint64_t has_below_or_high(std::uint64_t word, unsigned char limit) {
  return (word | ((word - ONES * limit) & ~word)) & HIGH;
}

// Where the first `a` or `b` of `text` is; its size when it holds neither.
inline std::size_t find_either(std::string_view text, unsigned char a, unsigned char b) {
  const auto* first = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = first;
  const auto* end = first + text.size();
  while (end - p >= 8 && (has_byte(load(p), a) | has_byte(load(p), b)) == 0) p += 8;
  while (p < end && *p != a && *p != b) ++p;
  return static_cast<std::size_t>(p - first);
}

}  // namespace utf8::scan
