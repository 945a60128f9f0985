#pragma once
// Builds VPK files (versions 1 and 2) byte by byte for tests, benchmarks and
// fuzz seeds: a directory file with its tree, data after the tree, and
// numbered archives.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing {

inline constexpr std::uint16_t VPK_IN_DIRECTORY = 0x7fff;

struct PackedFile {
    std::string path;                // "materials/x/y.vmt"; no folder or extension is written as " "
    std::string data;
    std::size_t preload = 0;         // how many leading bytes of `data` sit in the tree
    std::uint16_t archive = VPK_IN_DIRECTORY;  // where the rest goes
};

struct VpkLayout {
    std::uint32_t version = 2;
    std::vector<PackedFile> files;
};

struct BuiltVpk {
    std::string directory;                        // the whole NAME_dir.vpk
    std::map<std::uint16_t, std::string> archives;  // NAME_NNN.vpk by number
    std::int64_t header_size = 0;
    std::int64_t tree_size = 0;
};

[[nodiscard]] BuiltVpk build_vpk(const VpkLayout& layout);

// Writes NAME_dir.vpk and its archives into `folder`; returns the directory
// file's path.
std::filesystem::path write_vpk(const std::filesystem::path& folder, std::string_view name, const BuiltVpk& vpk);

// `count` small material entries spread over folders, for scale runs.
[[nodiscard]] VpkLayout many_file_vpk(std::size_t count);

}  // namespace korvel::testing
