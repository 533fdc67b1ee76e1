#pragma once
// Runs a program to its end and captures what it wrote; arguments are passed as they
// are, without a shell.
#include <string>
#include <vector>

namespace fw::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& stdin_text = "",
                          int timeout_seconds = 60);

// The fernwhistle binary with connection options for the test server prepended.
std::vector<std::string> fernwhistle_with_db(const std::vector<std::string>& extra = {});

}  // namespace fw::test
