/*
 * Answers whether a content root holds a path, and reads that file, for folders and VPKs alike.
 * Indexing decides the kind, and later calls branch on it. A VPK's tree is opened at once, while a
 * folder only has its content subfolders located; index_for walks one of them when a lookup first
 * needs it. Lookups match normalised paths exactly, so callers must normalise before asking.
 */
#include "content/content_root.h"

#include "common/file_walk.h"
#include "common/path_text.h"
#include "content/paths.h"

#include <system_error>

namespace korvel::content {

namespace fs = std::filesystem;

namespace {

// index_for compares these exactly with the first part of a normalised path, so they must be
// spelled in normalised form.
constexpr std::string_view CONTENT_FOLDERS[] = {"materials", "models"};

// Every regular file below the subfolders, by its normalised path relative
// to the root's folder.
void walk(SubfolderIndex& index) {
    std::string relative;
    std::string key;
    for (const fs::path& folder : index.folders) {
        const std::string prefix = common::path_text(folder.filename()) + "/";
        common::walk_regular_files(folder, [&](std::string_view below) {
            relative.assign(prefix).append(below);
            key.assign(relative);
            normalise_path_in_place(key);
            // A file found as "Materials/Wall.vmt" is stored under "materials/wall.vmt" with its
            // disk spelling as the value, which read needs where letter case matters. When two
            // files normalise to the same key, the first one walked stays.
            index.files.try_emplace(key, key == relative ? std::string() : relative);
        });
    }
}

// The index that would hold `normalised` (walked now if not yet), or nullptr
// for a path outside the content subfolders.
const FileIndex* index_for(const ContentRoot& root, std::string_view normalised) {
    // Without a slash the whole text is the first part, which lets file_count pass a bare
    // "materials".
    const std::string_view first = normalised.substr(0, normalised.find('/'));
    for (const auto& index : root.subfolders) {
        if (index->name == first) {
            // Threads that arrive during the walk wait here until the index is complete. If the
            // walk throws, the flag stays unset and the next lookup walks again.
            std::call_once(index->walked, [&] { walk(*index); });
            return &index->files;
        }
    }
    return nullptr;
}

}  // namespace

std::string_view root_kind_text(RootKind kind) {
    return kind == RootKind::vpk ? "vpk" : "folder";
}

ContentRoot index_folder(const fs::path& folder) {
    ContentRoot root;
    root.path = folder;
    root.kind = RootKind::folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        root.missing = true;
        return root;
    }
    for (const std::string_view name : CONTENT_FOLDERS) {
        // Held by pointer because a once_flag can be neither copied nor moved, while the root is
        // returned by value.
        root.subfolders.push_back(std::make_unique<SubfolderIndex>());
        root.subfolders.back()->name = name;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        const std::string name = common::path_text(it->path().filename());
        for (const auto& index : root.subfolders) {
            // On a case-sensitive disk "materials" and "Materials" can both exist; both are kept
            // and later merged into one index.
            if (equal_ignoring_case(name, index->name) && it->is_directory(kind_ec)) {
                index->folders.push_back(it->path());
            }
        }
    }
    return root;
}

ContentRoot index_vpk(const fs::path& directory) {
    ContentRoot root;
    root.path = directory;
    root.kind = RootKind::vpk;
    std::error_code ec;
    if (!fs::is_regular_file(directory, ec)) {
        root.missing = true;
        return root;
    }
    root.vpk = open_vpk(directory);
    root.problem = root.vpk.tree.problem;
    return root;
}

ContentRoot index_root(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return index_folder(path);
    }
    // Tested after the folder check, so a folder whose name ends in ".vpk" is still indexed as a
    // folder.
    if (ends_with_ignoring_case(common::path_text(path.filename()), ".vpk")) {
        return index_vpk(path);
    }
    ContentRoot root;
    root.path = path;
    if (fs::exists(path, ec)) {
        root.problem = "neither a folder nor a .vpk file";
    } else {
        root.missing = true;
    }
    return root;
}

std::size_t file_count(const ContentRoot& root) {
    if (root.kind == RootKind::vpk) {
        return root.vpk.tree.entries.size();
    }
    std::size_t count = 0;
    for (const std::string_view name : CONTENT_FOLDERS) {
        // Counting a folder root forces the walk of each content subfolder not yet walked.
        const FileIndex* files = index_for(root, name);
        count += files != nullptr ? files->size() : 0;
    }
    return count;
}

bool contains(const ContentRoot& root, std::string_view normalised) {
    if (root.kind == RootKind::vpk) {
        return root.vpk.tree.entries.find(normalised) != root.vpk.tree.entries.end();
    }
    const FileIndex* files = index_for(root, normalised);
    return files != nullptr && files->find(normalised) != files->end();
}

FileBytes read(const ContentRoot& root, std::string_view normalised) {
    if (root.kind == RootKind::vpk) {
        const auto found = root.vpk.tree.entries.find(normalised);
        if (found == root.vpk.tree.entries.end()) {
            return {{}, std::string(normalised) + " is not in " + common::path_text(root.path)};
        }
        return read_vpk_entry(root.vpk, found->second, MAX_READ_BYTES);
    }
    const FileIndex* files = index_for(root, normalised);
    // The default iterator only fills the null case; the test below checks `files` first, so it is
    // never compared with end().
    const auto found = files != nullptr ? files->find(normalised) : FileIndex::const_iterator();
    if (files == nullptr || found == files->end()) {
        return {{}, std::string(normalised) + " is not in " + common::path_text(root.path)};
    }
    const std::string& relative = found->second.empty() ? found->first : found->second;
    return read_whole_file(root.path / common::path_from_text(relative), MAX_READ_BYTES);
}

}  // namespace korvel::content
