/*
 * Serves a request path from the embedded assets after stripping its leading slashes. The empty
 * path and "index.html" get the index page, and any other path that is not found gets the index
 * page too. Without an index, an unknown path gets a 404 and the root gets the built-in page.
 */
#include "api/static_files.hpp"

#include "platform/http/mime.hpp"

namespace fw::api {

const std::string_view BUILT_IN_PAGE =
    "<h1>fernwhistle</h1><p>This fernwhistle was built without its web client. Install Node.js and "
    "npm, then configure and build it again with <code>cmake -DFW_WEB_CLIENT=ON</code>.</p>";

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";

}  // namespace

http::Response serve_static(const WebAssets& assets, const http::Request& request) {
  std::string_view path = request.path();
  while (path.starts_with('/')) path.remove_prefix(1);

  const auto index = assets.get("index.html");
  // E.g. "//a/b.js" is looked up as "a/b.js", while "/" becomes the empty path and gets the index
  // page.
  if (!path.empty() && path != "index.html") {
    if (const auto file = assets.get(path)) {
      return http::bytes(std::string(*file), std::string(http::mime_type(path)));
    }
    if (!index) return http::text("Not found", 404);
  }
  // Either page is HTML, so both are sent as text/html.
  return http::bytes(std::string(index ? *index : BUILT_IN_PAGE), std::string(HTML));
}

}  // namespace fw::api
