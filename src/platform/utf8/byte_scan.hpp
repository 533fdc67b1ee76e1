#pragma once
// Scanning text eight bytes at a time for the few bytes a writer or reader must stop at.
// Each test is exact about whether a word holds such a byte, never about which one: on a
// hit the caller looks at the bytes one by one.
#include <cstdint>
#include <cstring>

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

}  // namespace utf8::scan
