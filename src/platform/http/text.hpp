#pragma once

// Small text helpers of the HTTP layer: header-name comparison and percent-decoding.

#include <string>
#include <string_view>

namespace fw::http {

// ASCII case-insensitive equality (header names, media types).
bool iequals(std::string_view a, std::string_view b);

// Decodes %XX escapes (either case); a '%' not followed by two hex digits stays as
// it is. With `plus_is_space` a '+' reads as a blank (form encoding).
std::string percent_decode(std::string_view text, bool plus_is_space = false);

}  // namespace fw::http
