#pragma once
// Shared helpers of the fuzz harnesses: a check that aborts with a message (so the
// fuzzer records the input), and a strict UTF-8 reader independent of the code under test.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzz {

struct CodePoint {
  char32_t value;
  std::size_t offset;  // byte offset in the text
  std::size_t size;    // bytes
};

// The code points of `text`, or nullopt when it is not well-formed UTF-8.
inline std::optional<std::vector<CodePoint>> decode_strict(std::string_view text) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t n;
    char32_t cp;
    if (b0 < 0x80)
      n = 1, cp = b0;
    else if (b0 >= 0xC2 && b0 <= 0xDF)
      n = 2, cp = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
      n = 3, cp = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
      n = 4, cp = b0 & 0x07;
    else
      return std::nullopt;
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back({cp, i, n});
    i += n;
  }
  return out;
}

inline bool is_valid_utf8(std::string_view text) { return decode_strict(text).has_value(); }

// The code points of `text`, where each byte that does not start a well-formed sequence
// is a character of its own, U+FFFD.
inline std::vector<CodePoint> decode_lenient(std::string_view text) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t left = text.size() - i;
    std::optional<std::vector<CodePoint>> one;
    for (std::size_t n = 1; n <= 4 && n <= left && !one; ++n) {
      one = decode_strict(text.substr(i, n));
      if (one && one->size() != 1) one.reset();
    }
    if (one) {
      out.push_back({one->front().value, i, one->front().size});
      i += one->front().size;
    } else {
      out.push_back({0xFFFD, i, 1});
      ++i;
    }
  }
  return out;
}

// The characters with the Unicode White_Space property.
inline bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace fuzz
