// The entry of every test binary. Tests connect in this process, so the environment
// libpq reads is dropped here as the program's own main does, before any thread starts.
#include <gtest/gtest.h>

#include "platform/pg/client_environment.hpp"

int main(int argc, char** argv) {
  pg::unset_libpq_environment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
