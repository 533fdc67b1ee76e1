#pragma once
// How freed memory goes back to the system. glibc raises its mmap threshold each time a
// large block is freed, so later large blocks come from per-thread heaps that keep their
// pages after the free: a few large replies handled on different threads then leave the
// process several times the size of one.
#include <cstddef>

namespace fw::runtime {

// Blocks of at least `threshold` bytes are mapped on their own and unmapped when freed.
void return_large_blocks_on_free(std::size_t threshold);

// Hands the free pages of every heap back to the system.
void trim_heaps();

}  // namespace fw::runtime
