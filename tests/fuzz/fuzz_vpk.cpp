// Arbitrary bytes as a VPK directory file: a tree or a clear problem, never
// a crash, and each entry's recorded places within reach of the reader's
// own checks.
#include "content/vpk.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvel::common::ByteView bytes(data, size);
    const korvel::content::VpkTree tree = korvel::content::read_vpk_tree(bytes);
    for (const auto& [path, entry] : tree.entries) {
        // Preload bytes were checked to lie inside the tree.
        if (!bytes.contains(entry.preload_offset, entry.preload_length)) {
            __builtin_trap();
        }
    }
    return 0;
}
