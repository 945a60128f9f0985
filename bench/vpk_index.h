#pragma once

// How long indexing a VPK's directory tree takes: a built tree of many
// entries written to disk, read and indexed as a content root is.

#include <cstddef>

namespace korvel::bench {

// Prints the medians of `repeat` runs of indexing a VPK of `entries` files
// (warm page cache) by wall and processor time, and the same from bytes
// already in memory.
void measure_vpk_index(std::size_t entries, int repeat);

}  // namespace korvel::bench
