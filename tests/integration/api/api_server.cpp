/*
 * Starts the program's web server inside the test process in two ways. ApiServer spawns the whole
 * run_web_server coroutine on its own runtime at a free port and blocks until that port accepts
 * connections. RoutesServer builds the web state and router itself and binds loopback port 0. It
 * keeps the state so that tests can count the requests waiting for the app lock. Both serve the
 * small test client below rather than the built-in assets, and each destructor shuts its runtime
 * down.
 */
#include "api_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/web_server.hpp"
#include "platform/http/server.hpp"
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
  // A function-local static, so the asset set is built once, on first use, however many servers a
  // test starts.
  static const api::WebAssets assets(TEST_CLIENT);
  return assets;
}

}  // namespace

ConnectionConfig test_config(const std::string& database) {
  const TestDb* db = test_db();
  // The connection settings of the test server, with only the database name chosen by the caller.
  return {db->host, db->port, database, db->user, db->password};
}

ApiServer::ApiServer(ConnectionConfig config, bool capture)
    : runtime_(std::make_unique<fw::runtime::Runtime>(2, 2)), port_(free_port()) {
  // Capture begins before the spawn so that lines the server prints while starting are caught.
  if (capture) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  boost::asio::co_spawn(runtime_->io(),
                        api::run_web_server(std::move(config), port_,
                                            api::blocking_threads(*runtime_), test_client()),
                        boost::asio::detached);
  const bool up = wait_for_port(port_);
  // Capture stops whether or not the server came up, so it is never left running when the throw
  // below ends the constructor.
  if (capture) {
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  if (!up) throw std::runtime_error("the web server did not start");
}

// The runtime shuts down in the destructor body, so this happens before any member is destroyed.
ApiServer::~ApiServer() { runtime_->shutdown(); }

RoutesServer::RoutesServer(ConnectionConfig config, bool connect)
    : runtime_(std::make_unique<fw::runtime::Runtime>(2, 2)) {
  App app;
  if (connect) app.connect(config);
  state_ = api::make_web_state(std::move(app), std::move(config), api::blocking_threads(*runtime_));
  // Port 0 lets the system choose a free port, which the next line reads back from the bound
  // socket.
  server_ = std::make_unique<fw::http::Server>(runtime_->io().get_executor(), "127.0.0.1", 0,
                                             api::build_router(state_, test_client()));
  port_ = server_->local_endpoint().port();
  boost::asio::co_spawn(runtime_->io(), server_->run(), boost::asio::detached);
}

RoutesServer::~RoutesServer() { runtime_->shutdown(); }

bool RoutesServer::wait_for_app_waiters(std::size_t n, const std::function<bool()>& instead) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Checked every millisecond. The call returns true as soon as either condition holds.
    if (state_.app->waiters() >= n || instead()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace fw::test
