#pragma once
// Code points of cell text and their display widths (from utf8proc).

#include <cstddef>
#include <string_view>

namespace widgets {

// Decodes the code point starting at s[pos] and advances pos. Invalid bytes
// come out as U+FFFD, one byte at a time.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// Cells a code point takes: 2 for wide (East Asian, emoji), 0 for combining
// and other zero-width characters, 1 otherwise. Control characters are 0:
// they are never written to a cell.
int char_width(char32_t c);

// True for C0/C1 controls and DEL, which must never reach the terminal raw.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// True for the bidirectional embedding, override and isolate characters
// (U+202A-U+202E, U+2066-U+2069): in a cell they would reorder the cells around them,
// so they are never written either.
constexpr bool is_bidi_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// True for what is dropped instead of written to a cell.
constexpr bool is_dropped(char32_t c) { return is_control(c) || is_bidi_control(c); }

// Display width of a UTF-8 string in cells.
std::size_t display_width(std::string_view s);

}  // namespace widgets
