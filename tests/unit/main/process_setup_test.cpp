// What the process is given before any thread starts.
#include "main/process_setup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ProcessSetup, DropsTheVariablesLibpqWouldRead) {
  setenv("PGOPTIONS", "-c search_path=hostile", 1);
  setenv("PGHOSTADDR", "192.0.2.1", 1);
  setenv("PGDATESTYLE", "German", 1);

  fw::prepare_process();

  EXPECT_EQ(std::getenv("PGOPTIONS"), nullptr);
  EXPECT_EQ(std::getenv("PGHOSTADDR"), nullptr);
  EXPECT_EQ(std::getenv("PGDATESTYLE"), nullptr);
}

}  // namespace
