/*
 * Blocks the calling thread on the runtime until the web server for the web UI finishes.
 */
#include "main/web_front_end.hpp"

#include "api/web_server.hpp"
#include "platform/runtime/runtime.hpp"

namespace fw {

void run_web_front_end(runtime::Runtime& rt, ConnectionConfig config, std::uint16_t listen) {
  runtime::block_on(rt, api::run_web_server(std::move(config), listen, api::blocking_threads(rt)));
}

}  // namespace fw
