#pragma once
// Small code-point level helpers for user text. Input is expected to be UTF-8, but none of
// these read out of bounds or fail on bad bytes: each byte that does not start a well-formed
// sequence counts as one character of its own, seen as U+FFFD and left in place
// (utf8::decode_replacing).
#include <cstddef>
#include <string_view>

namespace fw {

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c) noexcept;

// Number of characters in the text.
std::size_t code_point_count(std::string_view text) noexcept;

// The text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text) noexcept;

// True when the text holds nothing but White_Space characters (or nothing).
bool is_blank(std::string_view text) noexcept;

// The first `n` characters of the text (all of it when shorter); never cuts a character.
std::string_view first_code_points(std::string_view text, std::size_t n) noexcept;

}  // namespace fw
