// Process entry.
#include <csignal>

#include "main/main_task.hpp"
#include "main/process_main.hpp"

int main(int argc, char** argv) {
  // A write to a closed pipe or socket fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  return fw::process_main(argc, argv, fw::main_task);
}
