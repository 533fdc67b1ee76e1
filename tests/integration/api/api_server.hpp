#pragma once
// The real web server of the program, started in this process on a free loopback port
// with its own runtime, and the database settings of the test server.
#include <cstdint>
#include <memory>
#include <string>

#include "app/catalog.hpp"

namespace runtime {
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
  std::unique_ptr<runtime::Runtime> runtime_;
  std::uint16_t port_ = 0;
};

}  // namespace fw::test
