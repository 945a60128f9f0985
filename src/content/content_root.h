#pragma once
// One place a game finds files in: a folder (its "materials" and "models"
// subfolders, each walked once) or a VPK (its tree read once).

#include "content/vpk.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel::content {

enum class RootKind { folder, vpk };

[[nodiscard]] std::string_view root_kind_text(RootKind kind);  // "folder" | "vpk"

// Normalised path relative to the root's folder -> the path as found on
// disk, empty when it is the normalised one.
using FileIndex = std::unordered_map<std::string, std::string, PathHash, std::equal_to<>>;

// The files below a folder's "materials" or its "models": walked once, when
// a path below it is first looked up (a run that never asks for a model
// path never walks the models, often the largest part of a game folder).
struct SubfolderIndex {
    std::string name;                            // "materials" or "models"
    std::vector<std::filesystem::path> folders;  // every subfolder of that name in any letter case
    std::once_flag walked;
    FileIndex files;
};

struct ContentRoot {
    std::filesystem::path path;
    RootKind kind = RootKind::folder;
    bool missing = false;
    std::string problem;   // a damaged VPK's reason; files read before the damage are kept
    std::vector<std::unique_ptr<SubfolderIndex>> subfolders;  // kind folder; safe to look up from several threads
    VpkFile vpk;           // kind vpk
};

// A folder or a ".vpk" file, by what the path names on disk; a path that
// names nothing is `missing`.
[[nodiscard]] ContentRoot index_root(const std::filesystem::path& path);
[[nodiscard]] ContentRoot index_folder(const std::filesystem::path& folder);
[[nodiscard]] ContentRoot index_vpk(const std::filesystem::path& directory);

[[nodiscard]] std::size_t file_count(const ContentRoot& root);
// `normalised` as normalise_path gives it.
[[nodiscard]] bool contains(const ContentRoot& root, std::string_view normalised);

// Larger files than this are not read (no material is near it).
inline constexpr std::int64_t MAX_READ_BYTES = 16 * 1024 * 1024;

// The bytes of a file the root contains, or a problem text.
[[nodiscard]] FileBytes read(const ContentRoot& root, std::string_view normalised);

}  // namespace korvel::content
