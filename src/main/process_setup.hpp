#pragma once

// Process-wide settings, made once in main() before any thread exists: signal
// dispositions and masks, the standard descriptors, the environment libpq would read,
// and how the heap hands memory back. Threads started later inherit them, and nothing
// changes them while other threads run.

namespace fw {

// Throws std::exception when a setting cannot be made (main reports it, status 1).
void prepare_process();

}  // namespace fw
