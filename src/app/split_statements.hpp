#pragma once
// Cuts a user's SQL text into the statements that are sent to the server one at a time.
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The statements of `sql`, in input order, each the exact text between two ending
// semicolons (untrimmed, without the semicolon). Semicolons inside quoted identifiers,
// string constants, comments and dollar-quoted bodies do not end a statement. Blank
// statements are left out. Never fails; linear in the length of the input.
std::vector<std::string> split_statements(std::string_view sql);

}  // namespace fw
