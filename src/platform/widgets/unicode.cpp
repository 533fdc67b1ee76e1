#include "platform/widgets/unicode.hpp"

#include <utf8proc.h>

namespace widgets {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto c0 = static_cast<unsigned char>(s[pos]);
    if (c0 < 0x80) {  // ASCII fast path: most text on screen
        ++pos;
        return c0;
    }
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                                    static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
    if (n <= 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(n);
    return static_cast<char32_t>(cp);
}

int char_width(char32_t c) {
    if (c < 0x80) return is_control(c) ? 0 : 1;
    if (is_dropped(c)) return 0;
    const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
    return w < 0 ? 0 : (w > 2 ? 2 : w);
}

std::size_t display_width(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t pos = 0; pos < s.size();) w += static_cast<std::size_t>(char_width(next_code_point(s, pos)));
    return w;
}

}  // namespace widgets
