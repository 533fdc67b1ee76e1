#pragma once
#include "app/catalog.hpp"

namespace fw::runtime {
class Runtime;
}

namespace fw {

// Installs the report handler, reads the command line and runs one front end.
// Throws AppError on failure and CliExit when the command line ends the process.
void main_task(runtime::Runtime& rt, int argc, const char* const* argv);

// The terminal front end: connect, take the terminal over, loop, give it back.
void run_terminal_front_end(ConnectionConfig config);

}  // namespace fw
