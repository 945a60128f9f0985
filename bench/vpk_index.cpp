/*
 * Times the same generated directory tree along two paths: indexing it from disk as a content
 * root, and parsing it from the bytes still held in memory. The gap between the two medians shows
 * what reading the file and building the index add to the bare parse.
 */
#include "vpk_index.h"

#include "measure.h"

#include "content/content_root.h"
#include "content/vpk.h"
#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <cstdio>

namespace korvel::bench {

void measure_vpk_index(std::size_t entries, int repeat) {
    const testing::TempDir folder;
    const testing::BuiltVpk built = testing::build_vpk(testing::many_file_vpk(entries));
    const std::filesystem::path directory = testing::write_vpk(folder.path(), "pak01", built);
    const common::ByteView bytes(built.directory.data(), built.directory.size());
    Runs from_disk;
    Runs in_memory;
    // Both counts are overwritten on every run, so the report shows the last run's result and not
    // a sum.
    std::size_t indexed = 0;
    std::size_t parsed = 0;
    (void)content::index_root(directory);  // warm the page cache
    // The two paths alternate, so a slow spell of the machine tends to affect both.
    for (int run = 0; run < repeat; ++run) {
        time_run(from_disk, [&] { indexed = content::file_count(content::index_root(directory)); });
        time_run(in_memory, [&] { parsed = content::read_vpk_tree(bytes).entries.size(); });
    }
    const Timing disk = from_disk.median();
    const Timing memory = in_memory.median();
    std::printf("== VPK tree of %zu entries (%.1f MiB tree, medians of %d runs)\n", entries,
                static_cast<double>(built.tree_size) / 1048576.0, repeat);
    std::printf("indexed as a content root: %zu entries in %.1f ms wall, %.1f ms cpu\n", indexed, disk.wall * 1e3,
                disk.cpu * 1e3);
    std::printf("tree read from memory:     %zu entries in %.1f ms wall, %.1f ms cpu\n", parsed, memory.wall * 1e3,
                memory.cpu * 1e3);
}

}  // namespace korvel::bench
