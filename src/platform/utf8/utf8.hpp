#pragma once
// UTF-8 reading and writing for every part of the program. Well-formed means what the
// Unicode standard says: no overlong forms, no surrogates, nothing above U+10FFFF. Each
// caller names what happens to the bytes that are not well formed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// How the sequence at a position reads.
enum class Form {
  whole,    // a well-formed character
  bad,      // the byte there starts no well-formed character
  cut_off,  // a well-formed start that the end of the text cuts short
};

struct Sequence {
  Form form;
  char32_t code_point;  // the character when whole, else U+FFFD
  std::size_t size;     // its bytes when whole, the bytes before the end when cut off, else 1
};

// The sequence starting at byte `pos`; `pos` must be below `text.size()`.
Sequence read(std::string_view text, std::size_t pos) noexcept;

// The bytes that one U+FFFD replaces at a position whose sequence is not whole: the
// longest start of a well-formed sequence there, at least one byte (the Unicode
// standard's "maximal subpart"), so E2 82 41 reads as U+FFFD and "A". JSON text takes
// this policy, as JSON writers commonly do.
std::size_t maximal_subpart(std::string_view text, std::size_t pos) noexcept;

// The policy most text takes: a byte that starts no well-formed character is one
// character of its own, read as U+FFFD.
struct Char {
  char32_t code_point;
  std::size_t size;  // 1 to 4, never 0
};
Char decode_replacing(std::string_view text, std::size_t pos) noexcept;

// Every character of the text, each bad byte as U+FFFD.
std::vector<char32_t> decode_all_replacing(std::string_view text);

// True when every byte belongs to a well-formed character.
bool is_valid(std::string_view text) noexcept;

// Appends the encoding of `c`; a surrogate or a value above U+10FFFF is written as U+FFFD.
void append(std::string& out, char32_t c);

}  // namespace utf8
