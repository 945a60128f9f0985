#pragma once
// Valve pack files (VPK, versions 1 and 2): the directory tree of a
// `NAME_dir.vpk` and the bytes of one file in it (preload bytes kept in the
// tree, then data in the directory file itself or in `NAME_NNN.vpk`).

#include "common/byte_view.h"
#include "content/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel::content {

inline constexpr std::uint32_t VPK_SIGNATURE = 0x55aa1234;
// The archive index of data stored in the directory file after its tree.
inline constexpr std::uint16_t VPK_DIRECTORY_ARCHIVE = 0x7fff;

struct VpkEntry {
    std::uint32_t crc = 0;
    std::uint16_t archive_index = 0;
    std::uint32_t offset = 0;        // in the archive, or after the tree
    std::uint32_t length = 0;        // bytes besides the preload bytes
    std::uint16_t preload_length = 0;
    std::int64_t preload_offset = 0; // in the directory file
};

// Transparent hashing so that a lookup by string_view makes no copy.
struct PathHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

struct VpkTree {
    std::uint32_t version = 0;
    std::int64_t header_size = 0;
    std::int64_t tree_size = 0;
    // Every entry's normalised path ("materials/x/y.vmt"), held once for
    // the whole tree; the keys of `entries` view it.
    std::unique_ptr<const std::string> paths;
    std::unordered_map<std::string_view, VpkEntry> entries;
    std::string problem;             // why the tree is damaged; entries read before it are kept
};

// The tree of a directory file's bytes. Never throws; damage is `problem`.
[[nodiscard]] VpkTree read_vpk_tree(const common::ByteView& bytes);

struct VpkFile {
    std::filesystem::path directory;  // the NAME_dir.vpk (or single NAME.vpk)
    VpkTree tree;
};

// Reads the directory file whole (its tree, not the data after it). A file
// that cannot be read is `tree.problem`.
[[nodiscard]] VpkFile open_vpk(const std::filesystem::path& directory);

// The archive that holds data of `archive_index`: the directory file itself
// for VPK_DIRECTORY_ARCHIVE, else NAME_NNN.vpk beside it.
[[nodiscard]] std::filesystem::path vpk_archive_path(const std::filesystem::path& directory,
                                                     std::uint16_t archive_index);

// The bytes of one entry. Files larger than `limit` are refused.
[[nodiscard]] FileBytes read_vpk_entry(const VpkFile& vpk, const VpkEntry& entry, std::int64_t limit);

}  // namespace korvel::content
