/*
 * Code-point helpers over UTF-8 text. Each one walks the text forward with utf8::decode_replacing
 * and moves by the decoded size, so invalid bytes count as single characters and are never
 * dropped. White space is decided by is_unicode_white_space.
 */
#include "app/unicode_text.hpp"

#include "platform/utf8/utf8.hpp"

namespace fw {

bool is_unicode_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // The default branch covers the contiguous block U+2000 to U+200A, so it does not need a case
    // for each.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t code_point_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count)
    pos += utf8::decode_replacing(text, pos).size;
  return count;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  // Forward only: stepping back through bad bytes could find other character boundaries.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Char c = utf8::decode_replacing(text, pos);
    if (!is_unicode_white_space(c.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + c.size;
    }
    pos += c.size;
  }
  // Empty or all-space input keeps begin at size and end at 0, which gives an empty view. For
  // example, "  ab " gives begin 2 and end 4, so the result is "ab".
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Char c = utf8::decode_replacing(text, pos);
    if (!is_unicode_white_space(c.code_point)) return false;
    pos += c.size;
  }
  return true;
}

std::string_view first_code_points(std::string_view text, std::size_t n) noexcept {
  std::size_t pos = 0;
  // With n of 0 the loop never runs and the result is empty.
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
    pos += utf8::decode_replacing(text, pos).size;
  }
  return text.substr(0, pos);
}

}  // namespace fw
