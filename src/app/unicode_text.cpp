#include "app/unicode_text.hpp"

namespace fw {

bool is_unicode_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

constexpr Utf8Char bad_byte{REPLACEMENT_CHARACTER, 1};

}  // namespace

Utf8Char decode_utf8_at(std::string_view text, std::size_t pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};

  std::size_t size;
  char32_t cp;
  // The allowed range of the second byte rules out overlong forms, surrogates and values
  // above U+10FFFF in one check.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad_byte;
  }
  if (left < size) return bad_byte;
  const unsigned char b1 = byte(1);
  if (b1 < lo || b1 > hi) return bad_byte;
  cp = (cp << 6) | (b1 & 0x3F);
  for (std::size_t i = 2; i < size; ++i) {
    const unsigned char b = byte(i);
    if (!is_continuation(b)) return bad_byte;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, size};
}

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_at(text, pos);
    out.push_back(c.code_point);
    pos += c.size;
  }
  return out;
}

std::size_t code_point_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_utf8_at(text, pos).size;
  return count;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  // Forward only: stepping back through bad bytes could find other character boundaries.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_at(text, pos);
    if (!is_unicode_white_space(c.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + c.size;
    }
    pos += c.size;
  }
  if (begin >= end) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_at(text, pos);
    if (!is_unicode_white_space(c.code_point)) return false;
    pos += c.size;
  }
  return true;
}

std::string_view first_code_points(std::string_view text, std::size_t n) noexcept {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
    pos += decode_utf8_at(text, pos).size;
  }
  return text.substr(0, pos);
}

}  // namespace fw
