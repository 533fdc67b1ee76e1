/*
 * Decodes and encodes UTF-8 one sequence at a time. read_counting classifies the sequence at a
 * position as whole, bad or cut off, and reports how many leading bytes were well formed before
 * the break. read, maximal_subpart and decode_replacing call it and each apply their own
 * replacement policy. decode_all_replacing and is_valid walk a whole text, advancing by the size
 * each read returns.
 */
#include "platform/utf8/utf8.hpp"

namespace utf8 {

namespace {

// Returned for every bad sequence: its size of 1 makes a caller that advances by size step over
// the lead byte alone.
constexpr Sequence BAD{Form::bad, REPLACEMENT_CHARACTER, 1};

// The sequence at `pos`; for a bad one, `valid` is set to the bytes of the well-formed
// start before the byte that broke it.
Sequence read_counting(std::string_view text, std::size_t pos, std::size_t& valid) noexcept {
  // Stays 1 for a lead that is rejected outright, so the lead byte alone is the subpart.
  valid = 1;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {Form::whole, lead, 1};

  // The ranges of the second byte depend on the lead: they rule out overlong forms,
  // surrogates (ED A0..BF) and values above U+10FFFF (F4 90..).
  std::size_t size;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return BAD;
  }
  const std::size_t available = text.size() - pos;
  for (std::size_t i = 1; i < size; ++i) {
    // A cut-off size counts the bytes present: for E2 82 at the very end, i reaches 2 ==
    // available, so the size is 2.
    if (i >= available) return {Form::cut_off, REPLACEMENT_CHARACTER, i};
    const unsigned char b = byte(i);
    if (b < lo || b > hi) {
      // For E2 82 41 the check fails at i = 2, so valid is 2 and E2 82 is the maximal subpart.
      valid = i;
      return BAD;
    }
    // Only the second byte has lead-specific limits; every later byte takes the full continuation
    // range.
    lo = 0x80, hi = 0xBF;
    // For E2 82 AC: cp starts at 2, becomes 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Form::whole, cp, size};
}

}  // namespace

Sequence read(std::string_view text, std::size_t pos) noexcept {
  std::size_t valid;
  return read_counting(text, pos, valid);
}

std::size_t maximal_subpart(std::string_view text, std::size_t pos) noexcept {
  std::size_t valid;
  const Sequence s = read_counting(text, pos, valid);
  // For cut_off, size already counts the bytes before the end, and that is the subpart there.
  return s.form == Form::bad ? valid : s.size;
}

Char decode_replacing(std::string_view text, std::size_t pos) noexcept {
  const Sequence s = read(text, pos);
  if (s.form == Form::whole) return {s.code_point, s.size};
  // Bad and cut-off input both consume one byte, so the following byte is read afresh.
  return {REPLACEMENT_CHARACTER, 1};
}

std::vector<char32_t> decode_all_replacing(std::string_view text) {
  std::vector<char32_t> out;
  // A text never yields more code points than it has bytes.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Char c = decode_replacing(text, pos);
    out.push_back(c.code_point);
    pos += c.size;
  }
  return out;
}

bool is_valid(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Sequence s = read(text, pos);
    if (s.form != Form::whole) return false;
    pos += s.size;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  // Replacing out-of-range values first means the four-byte branch only sees values up to
  // 0x10FFFF.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = REPLACEMENT_CHARACTER;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace utf8
