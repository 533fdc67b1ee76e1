#include "platform/widgets/unicode.hpp"

#include <utf8proc.h>

#include "platform/utf8/utf8.hpp"

namespace widgets {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto c0 = static_cast<unsigned char>(s[pos]);
  if (c0 < 0x80) {  // ASCII fast path: most text on screen
    ++pos;
    return c0;
  }
  const utf8::Char c = utf8::decode_replacing(s, pos);
  pos += c.size;
  return c.code_point;
}

int char_width(char32_t c) {
  if (c < 0x80) return is_control(c) ? 0 : 1;
  if (is_dropped(c)) return 0;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return w < 0 ? 0 : (w > 2 ? 2 : w);
}

std::size_t display_width(std::string_view s) {
  std::size_t w = 0;
  for (std::size_t pos = 0; pos < s.size();)
    w += static_cast<std::size_t>(char_width(next_code_point(s, pos)));
  return w;
}

}  // namespace widgets
