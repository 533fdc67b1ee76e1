#pragma once
#include <cstdint>

#include "app/catalog.hpp"

namespace fw::runtime {
class Runtime;
}

namespace fw {

// Serves the web UI until the process is ended from outside.
void run_web_front_end(runtime::Runtime& rt, ConnectionConfig config, std::uint16_t listen);

}  // namespace fw
