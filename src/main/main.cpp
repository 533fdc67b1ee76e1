// Process entry.
#include "main/main_task.hpp"
#include "main/process_main.hpp"
#include "main/process_setup.hpp"

int main(int argc, char** argv) {
  fw::prepare_process();
  return fw::process_main(argc, argv, fw::main_task);
}
