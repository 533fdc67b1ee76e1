#pragma once
// Unicode case mapping for the filter and the completion: full mappings (a character
// may become several), no language-specific rules.
#include <string>
#include <string_view>

namespace fw::ui {

// The Unicode lower-case form of the text (İ becomes i with a dot above, a final Σ
// becomes ς). Bad bytes come out as U+FFFD.
std::string unicode_lower(std::string_view text);

// True when the Unicode upper-case form of `text` starts with `prefix` byte for byte.
// Stops at the first character that no longer agrees, so long names cost little.
bool upper_starts_with(std::string_view text, std::string_view prefix);

// The Unicode upper-case form of `text` up to its first non-ASCII byte: for an ASCII
// prefix, upper_starts_with(text, prefix) is upper_ascii_head(text).starts_with(prefix).
std::string upper_ascii_head(std::string_view text);

// ASCII letters upper-cased, every other byte kept.
std::string ascii_upper(std::string_view text);

}  // namespace fw::ui
