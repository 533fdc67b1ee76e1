/*
 * Declares ApiTest. Its database and server are static and live for the whole suite, and its
 * helpers send requests to the shared server's port.
 */
#pragma once
// One database and one running web server shared by the route tests of this binary.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "api_server.hpp"
#include "http_client.hpp"
#include "test_db.hpp"

namespace fw::test {

inline constexpr const char* API_DB = "fw_api_routes";

class ApiTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Runs before each test, ahead of any helper that dereferences server_.
  void SetUp() override { FW_REQUIRE_DB(); }

  // Dereferences server_, so this is valid only after SetUpTestSuite has built the server.
  static std::uint16_t port() { return server_->port(); }
  static HttpReply get(const std::string& target) { return http_get(port(), target); }
  static HttpReply post(const std::string& target, const std::string& body) {
    return http_post_json(port(), target, body);
  }
  // nlohmann::json::parse throws on a body that is not JSON, such as a plain-text error reply.
  static nlohmann::json get_json(const std::string& target) {
    return nlohmann::json::parse(get(target).body);
  }

  static std::unique_ptr<ScratchDatabase> db_;
  static std::unique_ptr<ApiServer> server_;
};

}  // namespace fw::test
