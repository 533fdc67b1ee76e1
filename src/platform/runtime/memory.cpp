#include "platform/runtime/memory.hpp"

#include <malloc.h>

#include <climits>

namespace runtime {

void return_large_blocks_on_free(std::size_t threshold) {
  // Setting it fixes it: the threshold no longer follows the frees.
  mallopt(M_MMAP_THRESHOLD, threshold > INT_MAX ? INT_MAX : static_cast<int>(threshold));
}

void release_free_memory() { malloc_trim(0); }

}  // namespace runtime
