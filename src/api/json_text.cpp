#include "api/json_text.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>

namespace fw::api {

namespace {

enum : unsigned char { PLAIN, ESCAPE, MULTI_BYTE };

constexpr std::array<unsigned char, 256> byte_classes() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    classes[c] = c < 0x20 || c == '"' || c == '\\' ? ESCAPE : c >= 0x80 ? MULTI_BYTE : PLAIN;
  }
  return classes;
}
constexpr std::array<unsigned char, 256> BYTE_CLASS = byte_classes();

// The length of the well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
std::size_t utf8_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  std::size_t n;
  unsigned low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < n) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((p[k] & 0xc0) != 0x80) return 0;
  }
  return n;
}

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

}  // namespace

void append_reply_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const auto* run = p;
    while (p < end && BYTE_CLASS[*p] == PLAIN) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    if (BYTE_CLASS[*p] == ESCAPE) {
      append_escape(out, *p++);
      continue;
    }
    const std::size_t n = utf8_length(p, end);
    if (n == 0) {
      // Rare (a database in a single-byte encoding): the library's own replacement rules.
      out.resize(start);
      out += nlohmann::json(std::string(text))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  out += '"';
}

void append_reply_number(std::string& out, std::uint64_t value) {
  char digits[20];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace fw::api
