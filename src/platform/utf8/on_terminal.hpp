#pragma once
// The one rule for characters that reach a terminal, for the cells of the terminal UI and
// the lines written to the console alike: which characters may be written as they are,
// and how many cells each takes there.
//
// Widths are those of glibc's wcwidth in a UTF-8 locale, copied into a table
// (scripts/generate-cell-widths), so they depend neither on the user's locale nor on
// setlocale: tmux and most Linux terminals count with that same wcwidth.
#include <cstdint>
#include <string_view>

namespace utf8 {

enum class OnTerminal : std::uint8_t {
  shown,     // written as it is
  blank,     // a tab: written as one blank
  replaced,  // written as U+FFFD: C0 and C1 controls, DEL, the line and paragraph
             // separators and every code point that wcwidth calls not printable
             // (unassigned ones, noncharacters, surrogates); a bad byte reads as U+FFFD too
  dropped,   // never written: the bidirectional embedding, override and isolate controls
             // (U+202A-U+202E, U+2066-U+2069), which would reorder the text around them
};

inline constexpr std::string_view REPLACEMENT_TEXT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
inline constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;

constexpr bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

constexpr bool is_bidi_control(char32_t c) noexcept {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// What becomes of `c` on its way to a terminal.
OnTerminal on_terminal(char32_t c) noexcept;

// Cells that what is written for `c` takes (see on_terminal): 0 for a combining or other
// zero-width character and for a dropped one, 2 for a wide one (East Asian wide,
// emoji), else 1. A replaced character takes the 1 cell of U+FFFD.
int cell_width(char32_t c) noexcept;

// Both at once, with one look-up.
struct TerminalChar {
  OnTerminal use;
  int width;
};
TerminalChar terminal_char(char32_t c) noexcept;

// glibc's wcwidth as the table copies it: -1 for a code point it calls not printable.
int wcwidth_of(char32_t c) noexcept;

// The glibc version the table was made from.
std::string_view width_table_glibc_version() noexcept;

}  // namespace utf8
