#include "platform/runtime/memory.hpp"

#include <malloc.h>

#include <climits>

namespace fw::runtime {

void return_large_blocks_on_free(std::size_t threshold) {
  const int bytes = threshold > INT_MAX / 8 ? INT_MAX / 8 : static_cast<int>(threshold);
  // Setting it fixes it: the threshold no longer follows the frees.
  mallopt(M_MMAP_THRESHOLD, bytes);
  // Fixing it also leaves the trim threshold at its small default, and a heap would then
  // hand back and fault in again the pages of every reply of a few hundred kilobytes.
  mallopt(M_TRIM_THRESHOLD, 8 * bytes);
}

void trim_heaps() { malloc_trim(0); }

}  // namespace fw::runtime
