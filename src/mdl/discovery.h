#pragma once
// Finding model files under a folder: the walk, its rules (links to folders
// are not entered, folders that refuse listing are skipped) and the name
// test.

#include "common/platform.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::mdl {

// True when the name's extension (from a last dot that is neither its first
// nor its last character) is ".mdl" in any case.
[[nodiscard]] bool has_mdl_extension(const std::filesystem::path& path);
[[nodiscard]] bool name_has_mdl_extension(std::string_view name);

// Whether the walk below hands the paths over in path-text order (each
// folder's entries sorted, where listing through descriptors allows it) or
// in the file system's listing order.
#ifdef _WIN32
inline constexpr bool WALK_IN_PATH_TEXT_ORDER = false;
#else
inline constexpr bool WALK_IN_PATH_TEXT_ORDER = true;
#endif

// The files that go with a folder's models (".vvd", ".vtx" and ".phy" in any
// letter case), listed once per folder, so that whether a model has its
// companions is answered without asking the file system for each one.
struct FolderFiles {
    // (name with ASCII letters lower-cased, name as listed), sorted.
    std::vector<std::pair<std::string, std::string>> names;

    // The listed name whose lower-cased form is `lowered`, if any.
    [[nodiscard]] const std::string* find(std::string_view lowered) const;
};

[[nodiscard]] bool is_companion_name(std::string_view name);
// The companions among `names` (a folder's entries).
[[nodiscard]] FolderFiles companion_files(const std::vector<std::string>& names);
// One listing of the folder's companions; empty when it cannot be listed.
[[nodiscard]] FolderFiles list_companion_files(const std::filesystem::path& folder);

// A model file the walk found, with the folder it was found in, held open
// where the platform allows, so that the file can be opened by its own name
// without looking up every folder on its path again. The folder closes when
// the last file found in it lets go.
struct FoundFile {
    std::filesystem::path path;
    std::shared_ptr<const common::FileHandle> folder;
    // The folder's companion files, when the walk was asked to list them.
    std::shared_ptr<const FolderFiles> companions;
};

// A folder the walk could not list (or not to its end), with the system's
// reason: the walk goes on without it, and the caller may say so.
struct UnreadFolder {
    std::filesystem::path path;
    std::string reason;
};
using UnreadFolderVisit = std::function<void(UnreadFolder)>;

// What a walk reports besides the models: the folders it cannot list, and,
// with `list_companions`, each model's folder's companion files.
struct WalkOptions {
    UnreadFolderVisit on_unread;
    bool list_companions = false;
};

// Every regular file under `root` whose extension is ".mdl" in any case,
// handed to `visit` as the walk proceeds, in the order above. Each folder it
// cannot list, `root` included, goes to `on_unread` when one is given.
void find_mdl_files(const std::filesystem::path& root, const std::function<void(std::filesystem::path)>& visit,
                    const UnreadFolderVisit& on_unread = {});
void walk_mdl_files(const std::filesystem::path& root, const std::function<void(FoundFile)>& visit,
                    const WalkOptions& options = {});
[[nodiscard]] std::vector<std::filesystem::path> find_mdl_files(const std::filesystem::path& root);

// The folder's own entries that are regular files with extension ".mdl" in
// any case, in listing order. A folder that cannot be listed throws
// std::filesystem::filesystem_error.
[[nodiscard]] std::vector<std::filesystem::path> list_mdl_files(const std::filesystem::path& folder);

}  // namespace korvel::mdl
