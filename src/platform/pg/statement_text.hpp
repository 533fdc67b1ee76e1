#pragma once
// Texts handed to libpq, which takes C strings.
#include <string>
#include <vector>

#include "platform/pg/connection.hpp"

namespace fw::pg {

// The text itself; throws Error (kind Communication) when it holds a NUL character.
const std::string& whole_text(const std::string& text);

// The parameters as C strings, each checked as by whole_text.
std::vector<const char*> param_pointers(const Params& params);

}  // namespace fw::pg
