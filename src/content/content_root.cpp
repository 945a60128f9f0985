#include "content/content_root.h"

#include "common/path_text.h"
#include "content/paths.h"

#include <system_error>

namespace korvel::content {

namespace fs = std::filesystem;

namespace {

bool is_content_folder(std::string_view name) {
    return equal_ignoring_case(name, "materials") || equal_ignoring_case(name, "models");
}

// Every regular file below `sub`, by its normalised path relative to
// `folder`. Links to folders are not entered (as the model walk does);
// folders that refuse listing are skipped.
void walk_into(const fs::path& folder, const fs::path& sub, ContentRoot& root) {
    std::error_code ec;
    fs::recursive_directory_iterator it(sub, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        if (!it->is_regular_file(kind_ec)) {
            continue;
        }
        const std::string relative = common::path_text(it->path().lexically_relative(folder));
        root.files.try_emplace(normalise_path(relative), relative);
    }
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
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        if (it->is_directory(kind_ec) && is_content_folder(common::path_text(it->path().filename()))) {
            walk_into(folder, it->path(), root);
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
    return root.kind == RootKind::vpk ? root.vpk.tree.entries.size() : root.files.size();
}

bool contains(const ContentRoot& root, std::string_view normalised) {
    if (root.kind == RootKind::vpk) {
        return root.vpk.tree.entries.find(normalised) != root.vpk.tree.entries.end();
    }
    return root.files.find(normalised) != root.files.end();
}

FileBytes read(const ContentRoot& root, std::string_view normalised) {
    if (root.kind == RootKind::vpk) {
        const auto found = root.vpk.tree.entries.find(normalised);
        if (found == root.vpk.tree.entries.end()) {
            return {{}, std::string(normalised) + " is not in " + common::path_text(root.path)};
        }
        return read_vpk_entry(root.vpk, found->second, MAX_READ_BYTES);
    }
    const auto found = root.files.find(normalised);
    if (found == root.files.end()) {
        return {{}, std::string(normalised) + " is not in " + common::path_text(root.path)};
    }
    FileBytes bytes = read_file_part(root.path / common::path_from_text(found->second), 0, MAX_READ_BYTES + 1);
    if (bytes.problem.empty() && static_cast<std::int64_t>(bytes.bytes.size()) > MAX_READ_BYTES) {
        return {{}, "the file is larger than " + std::to_string(MAX_READ_BYTES) + " bytes"};
    }
    return bytes;
}

}  // namespace korvel::content
