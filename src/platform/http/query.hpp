#pragma once

// Reads named optional unsigned 64-bit fields from a query string.
//
// The string is split at '&' into key=value pairs (a pair without '=' has an empty
// value), each decoded as form data (%XX escapes, '+' as a blank). Pairs are taken
// in order; keys that are not among the names are ignored. A named field's value is
// an optional '+' then one or more digits, at most 18446744073709551615. The first
// failure is one of: "cannot parse integer from empty string", "invalid digit found
// in string", "number too large to fit in target type", "duplicate field `{}`".

#include "platform/http/request.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::http {

struct QueryReading {
  std::vector<std::optional<std::uint64_t>> values;  // one per name, in the names' order
  std::string error;                                 // empty on success
};

QueryReading read_query_u64(std::string_view raw_query, std::span<const std::string_view> names);

// Throws the 400 Rejection "Failed to deserialize query string: {}".
[[noreturn]] void reject_query(const std::string& error);

// The query string of `request` as the named fields, in that order:
// `auto [offset, limit] = http::query_u64(request, {"offset", "limit"});`
// A reading that fails throws the 400 Rejection.
template <std::size_t N>
std::array<std::optional<std::uint64_t>, N> query_u64(const Request& request,
                                                      const std::string_view (&names)[N]) {
  auto reading = read_query_u64(request.query(), std::span<const std::string_view>(names, N));
  if (!reading.error.empty()) reject_query(reading.error);
  auto& values = reading.values;
  std::array<std::optional<std::uint64_t>, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = values[i];
  return out;
}

}  // namespace fw::http
