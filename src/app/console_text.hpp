#pragma once
// The one filter for text the program writes to the console (standard error, standard
// output) outside the cell buffer: error lines, start-up lines, crash reports. Such text
// can carry a server's message, and a server's message can carry escape sequences.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fw {

// True for the bidirectional embedding, override and isolate characters
// (U+202A-U+202E, U+2066-U+2069): they reorder the text around them on screen.
constexpr bool is_bidi_control(char32_t c) noexcept {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The text with every C0/C1 control character, DEL and bad UTF-8 byte replaced by U+FFFD
// (a tab by a blank) and the bidirectional controls dropped. Line feeds stay: they part
// the lines.
std::string console_text(std::string_view text);

// Writes console_text(text) to the stream and flushes it. Every write is counted, so a
// full-screen front end can tell that its screen was written over.
void write_console(std::FILE* out, std::string_view text);

// Number of write_console calls so far (from any thread).
std::uint64_t console_write_count() noexcept;

}  // namespace fw
