// The router on arbitrary request targets: a route's handler runs only for a path
// with that route's shape, and sees each ":name" segment percent-decoded, non-empty
// and valid UTF-8; a segment that does not decode to UTF-8 is the 400 "Invalid URL"
// reply; a path that matches no route reaches the fallback. The first byte picks the
// method.
#include "platform/http/router.hpp"
#include "platform/http/session.hpp"

#include "common/fuzz_check.hpp"
#include "common/routes.hpp"
#include "common/percent_decode.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    out.push_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

const fw::http::Router& router() {
  static const fw::http::Router r = fuzz::api_router();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const METHODS[] = {"GET",    "HEAD",    "POST", "PUT",
                                        "DELETE", "OPTIONS", "get",  ""};
  fw::http::Request request;
  request.method = METHODS[data[0] % 8];
  request.target.assign(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string_view path = request.path();
  FUZZ_CHECK(!path.empty());
  const auto parts = segments(path);

  fw::http::Response response = fuzz::run_sync(router().handle(request));
  const auto route = response.header(fuzz::ROUTE_HEADER);
  // Handlers put decoded names into headers (the export's download name): whatever a
  // name holds, each header must still be fit for the wire.
  for (const auto& [name, value] : response.headers) FUZZ_CHECK(fw::http::is_valid_header(name, value));

  // Which route this path has the shape of, judged here on the raw segments.
  std::string shape = "static";
  std::vector<std::size_t> param_at;
  if (parts.size() == 2 && parts[0] == "api" &&
      (parts[1] == "info" || parts[1] == "tables" || parts[1] == "query" || parts[1] == "script")) {
    shape = std::string(parts[1]);
  } else if (parts.size() >= 5 && parts[0] == "api" && parts[1] == "table" && !parts[2].empty() &&
             !parts[3].empty()) {
    if (parts.size() == 5 && (parts[4] == "data" || parts[4] == "schema"))
      shape = std::string(parts[4]);
    if (parts.size() == 6 && parts[4] == "export" && !parts[5].empty()) shape = "export";
    if (shape != "static") param_at = {2, 3};
    if (shape == "export") param_at.push_back(5);
  }

  if (shape == "static") {
    FUZZ_CHECK(response.status == 200 && route == "static");
    return 0;
  }
  bool decodes = true;
  for (auto i : param_at)
    decodes = decodes && fuzz::is_valid_utf8(fuzz::percent_decode(parts[i], false));
  if (!decodes) {
    // A wrong method is told before the parameters are decoded.
    FUZZ_CHECK(response.status == 405 || response.status == 400);
    if (response.status == 400)
      FUZZ_CHECK(response.body.starts_with("Invalid URL: Invalid UTF-8 in `"));
    FUZZ_CHECK(!route);
    return 0;
  }
  if (response.status == 405) {
    FUZZ_CHECK(response.header("allow").has_value() && !route);
    return 0;
  }
  if (response.status == 400 && !route) {
    // Only the query-string reading may refuse a well-formed path.
    FUZZ_CHECK(shape == "data" || shape == "export" || shape == "query");
    return 0;
  }
  if (shape == "query") {
    FUZZ_CHECK(response.status == 415);  // no Content-Type in this request
    return 0;
  }
  FUZZ_CHECK(route == shape);
  FUZZ_CHECK(response.status == 200);
  if (shape == "schema") {
    const std::string want = "schema\nschema=" + fuzz::percent_decode(parts[2], false) +
                             "\nname=" + fuzz::percent_decode(parts[3], false);
    FUZZ_CHECK(response.body == want);
  }
  if (shape == "export") FUZZ_CHECK(response.body == fuzz::percent_decode(parts[3], false));
  return 0;
}
