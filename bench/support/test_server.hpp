#pragma once
// The connection settings of the private test server that scripts/bench starts,
// read from its FW_TEST_PG* variables; exits with a hint when one is missing.
#include "app/catalog.hpp"

namespace bench {

fw::ConnectionConfig test_server_config();

}  // namespace bench
