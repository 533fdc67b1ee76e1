#include "main/web_front_end.hpp"

#include "app/app_error.hpp"

namespace fw {

void run_web_front_end(runtime::Runtime&, ConnectionConfig, std::uint16_t) {
  throw AppError::message("the web front end is not built yet");
}

}  // namespace fw
