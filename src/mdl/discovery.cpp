#include "mdl/discovery.h"

#include "common/file_walk.h"
#include "common/path_text.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::mdl {

namespace fs = std::filesystem;

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = ascii_lower(c);
    }
    return lowered;
}

#ifdef _WIN32
// Lists one folder, handing on its models and collecting its sub-folders
// (links to folders are not entered); a listing that fails is reported with
// the system's reason.
void list_folder(const fs::path& folder, const std::function<void(FoundFile)>& visit, const WalkOptions& options,
                 std::vector<fs::path>& subfolders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    std::vector<fs::path> models;
    std::vector<std::string> names;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code entry_ec;
        if (!entry.is_symlink(entry_ec) && entry.is_directory(entry_ec)) {
            subfolders.push_back(entry.path());
        } else if (has_mdl_extension(entry.path()) && entry.is_regular_file(entry_ec)) {
            models.push_back(entry.path());
        } else if (options.list_companions) {
            names.push_back(common::path_text(entry.path().filename()));
        }
    }
    if (ec && options.on_unread) {
        options.on_unread(UnreadFolder{folder, ec.message()});
    }
    std::shared_ptr<const FolderFiles> companions;
    if (options.list_companions) {
        companions = std::make_shared<const FolderFiles>(companion_files(names));
    }
    for (fs::path& model : models) {
        visit(FoundFile{std::move(model), nullptr, companions});
    }
}

void walk(const fs::path& root, const std::function<void(FoundFile)>& visit, const WalkOptions& options) {
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::vector<fs::path> subfolders;
        list_folder(folder, visit, options, subfolders);
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
}
#else
// The walk lists each folder through a descriptor, straight from the kernel
// into one buffer, opens its sub-folders relative to it, and takes an
// entry's kind from the listing where the file system gives it: a large
// library is walked without a lookup of every entry's full path or a stream
// per folder. A folder with models stays open for them until they are read.

constexpr std::size_t LISTING_BUFFER_BYTES = 64 * 1024;

// A folder's entry as the walk takes it: a sub-folder's name carries a
// trailing separator, so that sorting the names puts each sub-folder's
// models exactly where sorting the full path texts would.
struct Entry {
    std::string key;
    bool is_folder = false;
};

// The system's text for an error number.
std::string error_text(int error) { return std::system_category().message(error); }

// The folder's entries that the walk may take, sorted by key: sub-folders
// and files named like models; with `companions`, the names of the models'
// companions go there. A listing that fails part way ends there, with the
// error number in `error`.
std::vector<Entry> sorted_entries(int folder, std::vector<char>& buffer, int& error,
                                  std::vector<std::string>* companions) {
    std::vector<Entry> entries;
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer.data(), buffer.size());
        if (got < 0) {
            error = errno;
        }
        if (got <= 0) {
            break;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (companions != nullptr && entry->d_type != DT_DIR && is_companion_name(name)) {
                companions->emplace_back(name);
                continue;
            }
            const unsigned char kind = common::entry_kind(folder, entry->d_name, entry->d_type);
            if (kind == DT_DIR) {
                entries.push_back({std::string(name) + '/', true});
            } else if (name_has_mdl_extension(name) &&
                       (kind == DT_REG || (kind == DT_LNK && common::leads_to_regular_file(folder, entry->d_name)))) {
                entries.push_back({std::string(name), false});
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

struct WalkState {
    std::string path;          // the folder's path text, ending in a separator
    std::vector<char> buffer;  // one listing at a time
    const std::function<void(FoundFile)>& visit;
    const WalkOptions& options;

    // Reports the folder whose path text `path` holds now.
    void unread(int error) const {
        if (!options.on_unread) {
            return;
        }
        const std::size_t length = path.size() > 1 ? path.size() - 1 : path.size();
        options.on_unread(UnreadFolder{fs::path(path.substr(0, length)), error_text(error)});
    }
};

// Walks the folder open as `handle`, which closes when the walk and every
// file found in it let go, also when `visit` throws.
void walk_folder(common::FileHandle handle, WalkState& state) {
    int listing_error = 0;
    std::vector<std::string> names;
    const std::vector<Entry> entries = sorted_entries(handle.descriptor(), state.buffer, listing_error,
                                                      state.options.list_companions ? &names : nullptr);
    if (listing_error != 0) {
        state.unread(listing_error);
    }
    const auto folder = std::make_shared<const common::FileHandle>(std::move(handle));
    std::shared_ptr<const FolderFiles> companions;
    if (state.options.list_companions) {
        companions = std::make_shared<const FolderFiles>(companion_files(names));
    }
    const std::size_t length = state.path.size();
    for (const Entry& entry : entries) {
        state.path.resize(length);
        state.path += entry.key;
        if (!entry.is_folder) {
            state.visit(FoundFile{fs::path(state.path), folder, companions});
            continue;
        }
        const std::string name = entry.key.substr(0, entry.key.size() - 1);
        const int opened =
            ::openat(folder->descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0) {  // a folder that refuses listing is skipped, and reported
            state.unread(errno);
            continue;
        }
        walk_folder(common::FileHandle(opened), state);
    }
    state.path.resize(length);
}

void walk(const fs::path& root, const std::function<void(FoundFile)>& visit, const WalkOptions& options) {
    common::FileHandle handle(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.is_open()) {
        if (options.on_unread) {
            options.on_unread(UnreadFolder{root, error_text(errno)});
        }
        return;
    }
    WalkState state{root.native(), std::vector<char>(LISTING_BUFFER_BYTES), visit, options};
    if (!state.path.empty() && state.path.back() != '/') {
        state.path += '/';
    }
    walk_folder(std::move(handle), state);
}
#endif

}  // namespace

bool name_has_mdl_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    // Only ASCII letters fold to "mdl", and any other letter would make the
    // extension longer than four bytes.
    const std::string_view ext = name.substr(dot);
    return ext.size() == 4 && ascii_lower(ext[1]) == 'm' && ascii_lower(ext[2]) == 'd' && ascii_lower(ext[3]) == 'l';
}

bool has_mdl_extension(const fs::path& path) { return name_has_mdl_extension(common::path_text(path.filename())); }

void walk_mdl_files(const fs::path& root, const std::function<void(FoundFile)>& visit, const WalkOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return;
    }
    walk(root, visit, options);
}

void find_mdl_files(const fs::path& root, const std::function<void(fs::path)>& visit,
                    const UnreadFolderVisit& on_unread) {
    walk_mdl_files(
        root, [&visit](FoundFile file) { visit(std::move(file.path)); }, WalkOptions{on_unread, false});
}

const std::string* FolderFiles::find(std::string_view lowered) const {
    const auto at = std::lower_bound(names.begin(), names.end(), lowered,
                                     [](const auto& entry, std::string_view key) { return entry.first < key; });
    return at != names.end() && at->first == lowered ? &at->second : nullptr;
}

bool is_companion_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string ext = ascii_lowered(name.substr(dot));
    return ext == ".vvd" || ext == ".vtx" || ext == ".phy";
}

FolderFiles companion_files(const std::vector<std::string>& names) {
    FolderFiles files;
    for (const std::string& name : names) {
        if (is_companion_name(name)) {
            files.names.emplace_back(ascii_lowered(name), name);
        }
    }
    std::sort(files.names.begin(), files.names.end());
    return files;
}

FolderFiles list_companion_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(common::path_text(it->path().filename()));
    }
    return companion_files(names);
}

std::vector<fs::path> find_mdl_files(const fs::path& root) {
    std::vector<fs::path> files;
    find_mdl_files(root, [&](fs::path p) { files.push_back(std::move(p)); });
    return files;
}

std::vector<fs::path> list_mdl_files(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::error_code entry_ec;
        if (has_mdl_extension(entry.path()) && entry.is_regular_file(entry_ec)) {
            paths.push_back(entry.path());
        }
    }
    return paths;
}

}  // namespace korvel::mdl
