// Process entry.
#include <cstdio>
#include <exception>

#include "main/main_task.hpp"
#include "main/process_main.hpp"
#include "main/process_setup.hpp"

int main(int argc, char** argv) {
  try {
    // Setup runs before the runtime exists, so its failure is printed with plain fprintf and
    // status 1.
    fw::prepare_process();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
  return fw::process_main(argc, argv, fw::main_task);
}
