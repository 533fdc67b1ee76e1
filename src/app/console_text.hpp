#pragma once
// The one filter for text the program writes to the console (standard error, standard
// output) outside the cell buffer: error lines, start-up lines, crash reports. Such text
// can carry a server's message, and a server's message can carry escape sequences.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fw {

// The text as the terminal rule of platform/utf8 lets it through (utf8::on_terminal,
// the rule the cells of the terminal UI follow too): every C0/C1 control character, DEL,
// bad UTF-8 byte and code point not printable replaced by U+FFFD, a tab by a blank, the
// bidirectional controls dropped. Line feeds stay: on the console they part the lines.
std::string console_text(std::string_view text);

// Writes console_text(text) to the stream and flushes it. Every write is counted, so a
// full-screen front end can tell that its screen was written over.
void write_console(std::FILE* out, std::string_view text);

// Number of write_console calls so far (from any thread).
std::uint64_t console_write_count() noexcept;

}  // namespace fw
