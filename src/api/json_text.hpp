#pragma once
// JSON text written straight into a reply body, byte for byte as the JSON library's
// compact dump writes the same values, for replies too large to build as a JSON tree.
#include <cstdint>
#include <string>
#include <string_view>

namespace fw::api {

// `text` as a JSON string: quotation mark, reverse solidus and control characters
// escaped, everything else as UTF-8; invalid UTF-8 replaced as the library replaces it
// (the export files have their own rule for that).
void append_json_string(std::string& out, std::string_view text);

void append_reply_number(std::string& out, std::uint64_t value);

}  // namespace fw::api
