#pragma once
// Running a user's statements one after another on one fresh connection.
#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

// How many characters of a failing statement its failure text shows.
inline constexpr std::size_t STATEMENT_PREVIEW_CHARS = 120;

// "Statement {k}/{n} failed:\n---\n{preview}...\n---\n{error}": the preview is the first
// STATEMENT_PREVIEW_CHARS characters of the statement as split, never cutting one.
std::string statement_failure_text(std::size_t k, std::size_t n, std::string_view statement,
                                   std::string_view error_text);

}  // namespace fw
