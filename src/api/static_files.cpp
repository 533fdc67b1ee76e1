#include "api/static_files.hpp"

#include "platform/http/mime.hpp"

namespace fw::api {

const std::string_view BUILT_IN_PAGE =
    "<h1>fernwhistle</h1><p>The web client has not been built yet: build it in <code>web/</code> "
    "with <code>npm install &amp;&amp; npm run build</code>, then rebuild fernwhistle.</p>";

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";

}  // namespace

http::Response serve_static(const WebAssets& assets, const http::Request& request) {
  std::string_view path = request.path();
  while (path.starts_with('/')) path.remove_prefix(1);

  const auto index = assets.get("index.html");
  if (!path.empty() && path != "index.html") {
    if (const auto file = assets.get(path)) {
      return http::bytes(std::string(*file), std::string(http::mime_type(path)));
    }
    if (!index) return http::text("Not found", 404);
  }
  return http::bytes(std::string(index ? *index : BUILT_IN_PAGE), std::string(HTML));
}

}  // namespace fw::api
