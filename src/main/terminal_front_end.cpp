#include "app/app.hpp"
#include "main/main_task.hpp"

namespace fw {

void run_terminal_front_end(ConnectionConfig config) {
  App app;
  app.connect(std::move(config));
  throw AppError::message("the terminal front end is not built yet");
}

}  // namespace fw
