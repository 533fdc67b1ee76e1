// The static files, over real HTTP: an embedded table with the page and its two assets,
// and one without a page.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "api/static_files.hpp"
#include "api/web_server.hpp"
#include "http_client.hpp"
#include "platform/http/server.hpp"
#include "platform/runtime/runtime.hpp"
#include "skip.hpp"

namespace fw::test {

using api::WebAsset;
using api::WebAssets;

namespace {

// Paths have no leading slash and are matched against the request path without its first slash.
constexpr WebAsset CLIENT[] = {
    {"index.html", "<html>page</html>"},
    {"assets/index-A1b2.js", "console.log(1)"},
    {"assets/style-C3d4.css", "body{}"},
};
// A table without index.html, to exercise the built-in page and 404 answers.
constexpr WebAsset NO_PAGE[] = {{"assets/app.js", "js"}};

// The program's routes and fallback over `assets`, on a free port.
class StaticServer {
 public:
  // Builds the web state from a default App with std::nullopt, and the program's router over
  // `assets`. It listens on port 0 and spawns the server's run coroutine detached on the runtime's
  // io_context.
  explicit StaticServer(const WebAssets& assets) : rt_(1, 1) {
    auto state = api::make_web_state(App{}, std::nullopt, api::blocking_threads(rt_));
    server_.emplace(rt_.io().get_executor(), "127.0.0.1", 0, api::build_router(state, assets));
    boost::asio::co_spawn(rt_.io(), server_->run(), boost::asio::detached);
  }
  // rt_ is declared before server_, so the server is destroyed first and the runtime it runs on
  // outlives it.
  ~StaticServer() { rt_.shutdown(); }
  // Read from the bound endpoint, since port 0 asked the system to choose.
  std::uint16_t port() const { return server_->local_endpoint().port(); }

 private:
  fw::runtime::Runtime rt_;
  std::optional<fw::http::Server> server_;
};

}  // namespace

// A doubled leading slash, a backslash and a query string still reach the file, and the method is
// not checked. Any path without an exact match gets the page with 200. That covers different case,
// a percent escape that is not decoded, an unknown API path, dot segments and an unused method. No
// reply carries caching headers.
TEST(StaticFiles, PageAndAssets) {
  const WebAssets assets(CLIENT);
  StaticServer server(assets);
  struct Case {
    const char* method;
    const char* target;
    const char* type;
    const char* body;
  };
  const Case cases[] = {
      {"GET", "/", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/index.html", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "//index.html", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/assets/style-C3d4.css", "text/css", "body{}"},
      {"GET", "/assets/index-A1b2.js?v=1", "text/javascript", "console.log(1)"},
      {"GET", "/assets\\index-A1b2.js", "text/javascript", "console.log(1)"},
      {"POST", "/assets/style-C3d4.css", "text/css", "body{}"},
      // Not found: the page, whatever the path.
      {"GET", "/ASSETS/style-C3d4.css", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/assets/style%2DC3d4.css", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/api/nothing/here", "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/../etc/passwd", "text/html; charset=utf-8", "<html>page</html>"},
      {"DELETE", "/x", "text/html; charset=utf-8", "<html>page</html>"},
  };
  for (const auto& c : cases) {
    const auto reply = http_request(server.port(), {c.method, c.target, {}, std::nullopt});
    EXPECT_EQ(reply.status, 200u) << c.target;
    EXPECT_EQ(reply.header("content-type"), c.type) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    EXPECT_FALSE(reply.header("cache-control") || reply.header("etag") ||
                 reply.header("last-modified"));
  }
}

// Without index.html, "/" and "/index.html" serve BUILT_IN_PAGE and the assets are still served.
// Any other path is a plain-text 404 rather than a page.
TEST(StaticFiles, WithoutAPageTheBuiltInPageAndNotFound) {
  const WebAssets assets(NO_PAGE);
  StaticServer server(assets);
  auto reply = http_get(server.port(), "/");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(reply.body, api::BUILT_IN_PAGE);
  EXPECT_NE(reply.body.find("<h1>fernwhistle</h1>"), std::string::npos);
  EXPECT_EQ(http_get(server.port(), "/index.html").body, api::BUILT_IN_PAGE);
  EXPECT_EQ(http_get(server.port(), "/assets/app.js").body, "js");

  reply = http_get(server.port(), "/elsewhere");
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, "Not found");
  EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
}

// Fetches every file embedded in this build and compares its bytes. The comparison sits inside
// EXPECT_TRUE, so a mismatch prints only the path, not the contents.
TEST(StaticFiles, EmbeddedClientIsServedWhole) {
  const WebAssets& assets = WebAssets::embedded();
  StaticServer server(assets);
  for (const WebAsset& file : api::embedded_web_assets()) {
    const auto reply = http_get(server.port(), "/" + std::string(file.path));
    EXPECT_EQ(reply.status, 200u) << file.path;
    EXPECT_TRUE(reply.body == file.bytes) << file.path;
  }
  // The checks below need the page. A build without an embedded client skips here, or fails when
  // the macro sees CI.
  if (!assets.get("index.html")) FW_SKIP_OR_FAIL_IN_CI() << "this build embedded no web client";
  // The page names the files of the same build.
  const std::string page(*assets.get("index.html"));
  for (const WebAsset& file : api::embedded_web_assets()) {
    // Each file under assets/ must be named in the page by its absolute path, which ties the page
    // to the assets of the same build.
    if (file.path.starts_with("assets/")) {
      EXPECT_NE(page.find("/" + std::string(file.path)), std::string::npos) << file.path;
    }
  }
}

}  // namespace fw::test
