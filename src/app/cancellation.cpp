/*
 * Turns a requested cancellation into the AppError that fails the operation.
 */
#include "app/cancellation.hpp"

namespace fw {

void stop_if_cancelled(const Cancellation* cancel) {
  if (cancel != nullptr && cancel->requested())
    throw AppError::message("The statement was cancelled");
}

}  // namespace fw
