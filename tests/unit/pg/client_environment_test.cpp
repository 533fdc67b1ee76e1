// Dropping the variables libpq reads: after it, libpq's own defaults show nothing taken
// from the environment.
#include "platform/pg/client_environment.hpp"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* HOSTILE = "fw-hostile-value";

// Variables libpq reads that are not in its keyword table.
const std::vector<std::string> OUTSIDE_TABLE = {"PGSERVICE", "PGSERVICEFILE", "PGSYSCONFDIR",
                                                "PGDATESTYLE", "PGTZ", "PGGEQO"};

std::vector<std::string> table_variables() {
  std::vector<std::string> out;
  PQconninfoOption* options = PQconndefaults();
  for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o)
    if (o->envvar != nullptr) out.emplace_back(o->envvar);
  PQconninfoFree(options);
  return out;
}

TEST(ClientEnvironment, NoConnectionValueIsTakenFromTheEnvironmentAfterwards) {
  const auto variables = table_variables();
  ASSERT_FALSE(variables.empty());
  for (const auto& name : variables) setenv(name.c_str(), HOSTILE, 1);
  for (const auto& name : OUTSIDE_TABLE) setenv(name.c_str(), HOSTILE, 1);
  // PGOPTIONS would add "-c ..." to every login; PGHOSTADDR would redirect it.
  ASSERT_STREQ(std::getenv("PGOPTIONS"), HOSTILE);
  ASSERT_STREQ(std::getenv("PGHOSTADDR"), HOSTILE);

  fw::pg::unset_libpq_environment();

  PQconninfoOption* options = PQconndefaults();
  ASSERT_NE(options, nullptr);
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    EXPECT_TRUE(o->val == nullptr || std::string(o->val) != HOSTILE) << o->keyword;
  }
  PQconninfoFree(options);
  for (const auto& name : OUTSIDE_TABLE) EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
}

}  // namespace
