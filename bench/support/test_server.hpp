#pragma once
// The connection settings of the private test server that scripts/bench starts,
// read from its FW_TEST_PG* variables; exits with a hint when one is missing.
#include <string>

#include "app/catalog.hpp"

namespace bench {

fw::ConnectionConfig test_server_config();

// Drops and creates `database` on that server; returns the settings that reach it.
fw::ConnectionConfig fresh_database(const fw::ConnectionConfig& admin, const std::string& database);

}  // namespace bench
