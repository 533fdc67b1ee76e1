/*
 * Writes text as a JSON string literal by copying runs of unchanged bytes in bulk. It checks eight
 * bytes at a time where it can, then one byte at a time. Quote, backslash and control bytes are
 * escaped, valid multi-byte UTF-8 sequences are copied whole, and each maximal subpart of invalid
 * UTF-8 becomes one U+FFFD. A 256-entry class table built at compile time decides where each
 * single byte goes, and numbers go through std::to_chars in decimal.
 */
#include "api/json_text.hpp"

#include "platform/utf8/byte_scan.hpp"
#include "platform/utf8/utf8.hpp"

#include <array>
#include <charconv>

namespace fw::api {

namespace {

enum : unsigned char { PLAIN, ESCAPE, MULTI_BYTE };

constexpr std::array<unsigned char, 256> byte_classes() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    // Bytes below 0x20 and the two bytes '"' and '\\' must be escaped, bytes from 0x80 up start a
    // UTF-8 check, and the rest are copied.
    classes[c] = c < 0x20 || c == '"' || c == '\\' ? ESCAPE : c >= 0x80 ? MULTI_BYTE : PLAIN;
  }
  return classes;
}
constexpr std::array<unsigned char, 256> BYTE_CLASS = byte_classes();

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      static constexpr char HEX[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0x0f]};
      out.append(escaped, sizeof escaped);
    }
  }
}

// Whether all eight bytes from `p` are written as they are.
bool plain_word(const unsigned char* p) {
  const std::uint64_t word = utf8::scan::load(p);
  return (utf8::scan::has_below_or_high(word, 0x20) | utf8::scan::has_byte(word, '"') |
          utf8::scan::has_byte(word, '\\')) == 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  const auto* first = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = first;
  const auto* end = first + text.size();
  while (p < end) {
    // Each pass copies one plain run, then handles the single byte or sequence that stopped it.
    // The word loop needs eight bytes left, so a short tail, or a word holding any byte to change,
    // falls to the byte loop.
    const auto* run = p;
    while (end - p >= 8 && plain_word(p)) p += 8;
    while (p < end && BYTE_CLASS[*p] == PLAIN) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    if (BYTE_CLASS[*p] == ESCAPE) {
      append_escape(out, *p++);
      continue;
    }
    // utf8::read takes an index into text, so the pointer is turned back into an offset.
    const std::size_t at = static_cast<std::size_t>(p - first);
    const utf8::Sequence s = utf8::read(text, at);
    if (s.form != utf8::Form::whole) {
      // Invalid UTF-8 (a database in a single-byte encoding): one U+FFFD for each
      // maximal subpart, as the JSON library replaces it too.
      utf8::append(out, utf8::REPLACEMENT_CHARACTER);
      p += utf8::maximal_subpart(text, at);
      continue;
    }
    // A whole sequence is valid UTF-8 and is copied unchanged, all n of its bytes.
    const std::size_t n = s.size;
    out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  out += '"';
}

void append_reply_number(std::string& out, std::uint64_t value) {
  char digits[20];
  // Twenty characters hold the largest uint64_t, 18446744073709551615.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace fw::api
