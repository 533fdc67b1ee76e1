#include "api_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "api/web_server.hpp"
#include "http_client.hpp"
#include "platform/runtime/runtime.hpp"
#include "test_db.hpp"

namespace fw::test {

namespace {

// A client of the tests' own, so what they see does not hang on the one this build embedded.
constexpr api::WebAsset TEST_CLIENT[] = {
    {"index.html", "<html><script src=\"/assets/app-T3st.js\"></script></html>"},
    {"assets/app-T3st.js", "console.log('test client')"},
    {"assets/app-T3st.css", "body{}"},
};

const api::WebAssets& test_client() {
  static const api::WebAssets assets(TEST_CLIENT);
  return assets;
}

}  // namespace

ConnectionConfig test_config(const std::string& database) {
  const TestDb* db = test_db();
  return {db->host, db->port, database, db->user, db->password};
}

ApiServer::ApiServer(ConnectionConfig config, bool capture)
    : runtime_(std::make_unique<runtime::Runtime>(2, 2)), port_(free_port()) {
  if (capture) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  boost::asio::co_spawn(
      runtime_->io(),
      api::run_web_server(std::move(config), port_, runtime_->blocking_pool().get_executor(),
                          test_client()),
      boost::asio::detached);
  const bool up = wait_for_port(port_);
  if (capture) {
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  if (!up) throw std::runtime_error("the web server did not start");
}

ApiServer::~ApiServer() { runtime_->shutdown(); }

}  // namespace fw::test
