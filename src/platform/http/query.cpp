/*
 * Parses named unsigned 64-bit fields from a raw query string. `read_query_u64` splits at '&',
 * decodes each key and value as form data, matches keys to names and parses the values with
 * `parse_u64`. It stops at the first error; `reject_query` wraps that error in a 400 Rejection.
 */
#include "platform/http/query.hpp"

#include "platform/http/response.hpp"
#include "platform/http/text.hpp"

#include <limits>

namespace fw::http {

namespace {

// Digits left to right, so the first fault in reading order decides the message.
std::optional<std::string> parse_u64(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return "cannot parse integer from empty string";
  if (text.front() == '+') {
    text.remove_prefix(1);
    // A lone "+" is an invalid digit, not an empty string.
    if (text.empty()) return "invalid digit found in string";
  }
  constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return "invalid digit found in string";
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: with value 1844674407370955161, digit 6 is refused because
    // (MAX-6)/10 is 1844674407370955160, while digit 5 reaches MAX exactly.
    if (value > (MAX - digit) / 10) return "number too large to fit in target type";
    value = value * 10 + digit;
  }
  out = value;
  return std::nullopt;
}

}  // namespace

QueryReading read_query_u64(std::string_view raw_query, std::span<const std::string_view> names) {
  QueryReading reading;
  reading.values.assign(names.size(), std::nullopt);
  std::vector<bool> seen(names.size(), false);
  while (!raw_query.empty()) {
    auto amp = raw_query.find('&');
    auto pair = raw_query.substr(0, amp);
    raw_query = amp == std::string_view::npos ? std::string_view() : raw_query.substr(amp + 1);
    // "a=1&&b=2" skips the empty pair.
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    std::string key = percent_decode(pair.substr(0, eq), true);
    std::string value =
        eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (key != names[i]) continue;
      if (seen[i]) {
        // A repeated name fails even when its first value was valid.
        reading.error = "duplicate field `" + key + "`";
        return reading;
      }
      seen[i] = true;
      std::uint64_t number = 0;
      if (auto error = parse_u64(value, number)) {
        reading.error = *error;
        return reading;
      }
      reading.values[i] = number;
      break;
    }
  }
  return reading;
}

void reject_query(const std::string& error) {
  throw Rejection(text("Failed to deserialize query string: " + error, 400));
}

}  // namespace fw::http
