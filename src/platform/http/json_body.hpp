#pragma once

// Reads a JSON body as a record of required text fields.
//
// The body is one JSON object in which each field's key appears exactly once and
// holds a string; other keys are ignored, whatever they hold. An array holding the
// fields' strings in order is read as the same record (too few elements is refused,
// anything after the last field is a syntax error). The caller names the record
// (e.g. "QueryRequest") so the messages read "expected struct QueryRequest".

#include "platform/http/request.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::http {

struct JsonReading {
  std::vector<std::string> values;  // one per field, in the fields' order
  unsigned status = 0;              // 0 when read; 400 not well-formed JSON, 422 not the record
  std::string error;                // the parser's message
};

JsonReading read_json_record(std::string_view body, std::string_view record,
                             std::span<const std::string_view> fields);

// "application/json" with or without parameters, or any "application/…+json".
bool is_json_media_type(std::optional<std::string_view> content_type);

// Throws the framework's rejection for a request whose body cannot be the record:
// 415 (no JSON Content-Type), 413 (over the body limit), 400 (unreadable or not
// JSON), 422 (JSON but not the record). Returns when the request is fine.
void check_json_request(const Request& request);
[[noreturn]] void reject_json(const JsonReading& reading);

// `auto [sql] = http::json_body(request, "QueryRequest", {"sql"});`
template <std::size_t N>
std::array<std::string, N> json_body(const Request& request, std::string_view record,
                                     const std::string_view (&fields)[N]) {
  check_json_request(request);
  auto reading =
      read_json_record(request.body, record, std::span<const std::string_view>(fields, N));
  if (reading.status != 0) reject_json(reading);
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = std::move(reading.values[i]);
  return out;
}

}  // namespace fw::http
