#pragma once
// The real web server of the program, started in this process on a free loopback port
// with its own runtime, and the database settings of the test server.
#include <cstdint>
#include <memory>
#include <functional>
#include <string>

#include "api/web_state.hpp"
#include "app/catalog.hpp"

namespace fw::http {
class Server;
}

namespace fw::runtime {
class Runtime;
}

namespace fw::test {

ConnectionConfig test_config(const std::string& database);

class ApiServer {
 public:
  // Starts run_web_server and waits until it accepts connections. With `capture`, the
  // start-up lines are kept in `out` and `err`.
  explicit ApiServer(ConnectionConfig config, bool capture = false);
  ~ApiServer();

  std::uint16_t port() const { return port_; }
  std::string out, err;

 private:
  std::unique_ptr<fw::runtime::Runtime> runtime_;
  std::uint16_t port_ = 0;
};

// The routes alone, over a state the test keeps, so that it can watch the app lock's
// queue. Connects first when `connect`; the first API call does otherwise.
class RoutesServer {
 public:
  RoutesServer(ConnectionConfig config, bool connect);
  ~RoutesServer();

  std::uint16_t port() const { return port_; }
  const api::WebState& state() const { return state_; }
  // Waits until `n` requests queue for the app lock, or `instead` holds (a fault shows);
  // false when neither came within 20 s.
  bool wait_for_app_waiters(std::size_t n, const std::function<bool()>& instead) const;

 private:
  std::unique_ptr<fw::runtime::Runtime> runtime_;
  api::WebState state_;
  std::unique_ptr<fw::http::Server> server_;
  std::uint16_t port_ = 0;
};

}  // namespace fw::test
