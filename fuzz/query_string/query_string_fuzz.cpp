// Query-string reading of the data and export routes on arbitrary bytes, against a
// separately written reading of the same rules: pairs split at '&', form decoding,
// the named fields as unsigned 64-bit numbers, the first fault in order wins.
#include "platform/http/query.hpp"
#include "platform/http/request.hpp"

#include "common/fuzz_check.hpp"
#include "common/percent_decode.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the message for a value that is not an unsigned 64-bit number, empty on success; one
// leading '+' is allowed, so "+7" gives 7 while "++7" and "-1" are invalid digits. The range check
// comes before the trailing-bytes check, so "99999999999999999999x" reports too large.
std::string number_error(std::string_view v, std::uint64_t& out) {
  if (v.empty()) return "cannot parse integer from empty string";
  if (v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.front() < '0' || v.front() > '9') return "invalid digit found in string";
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec == std::errc::result_out_of_range) return "number too large to fit in target type";
  if (ptr != v.data() + v.size()) return "invalid digit found in string";
  return {};
}

fw::http::QueryReading model(std::string_view q, const std::vector<std::string_view>& names) {
  fw::http::QueryReading r;
  r.values.assign(names.size(), std::nullopt);
  std::vector<bool> seen(names.size());
  std::size_t begin = 0;
  // A trailing '&' leaves begin equal to the size, one last empty pair that is skipped; an empty
  // query reads no pairs.
  while (begin <= q.size() && !q.empty()) {
    std::size_t end = q.find('&', begin);
    if (end == std::string_view::npos) end = q.size();
    std::string_view pair = q.substr(begin, end - begin);
    begin = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    // A pair without '=' is all key with an empty value, so a bare "limit" fails as an empty
    // string.
    const std::string key = fuzz::percent_decode(pair.substr(0, eq), true);
    const std::string value =
        eq == std::string_view::npos ? "" : fuzz::percent_decode(pair.substr(eq + 1), true);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (key != names[i]) continue;
      // A repeat counts as duplicate only after the first value parsed, since a bad first value
      // has already returned.
      if (seen[i]) {
        r.error = "duplicate field `" + key + "`";
        return r;
      }
      seen[i] = true;
      std::uint64_t n = 0;
      r.error = number_error(value, n);
      if (!r.error.empty()) return r;
      r.values[i] = n;
      // A key can match at most one name, so the search stops here.
      break;
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> names = {"offset", "limit"};
  const auto got = fw::http::read_query_u64(input, names);
  const auto want = model(input, names);
  // The model returns at the first fault with values half filled, so values are compared only when
  // both readings succeed.
  FUZZ_CHECK(got.error == want.error);
  if (got.error.empty()) FUZZ_CHECK(got.values == want.values);

  // The same bytes as the query part of a request target.
  fw::http::Request request;
  request.target = "/api/table/s/t/data?" + std::string(input);
  const std::string_view query = request.query();
  // Whatever the request takes as its query must be a leading part of the input bytes.
  FUZZ_CHECK(input.substr(0, query.size()) == query);
  FUZZ_CHECK(request.path() == "/api/table/s/t/data");
  return 0;
}
