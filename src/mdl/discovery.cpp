#include "mdl/discovery.h"

#include "common/path_text.h"

#include <algorithm>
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

#ifdef _WIN32
void walk(const fs::path& root, const std::function<void(fs::path)>& visit) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    while (!ec && it != end) {
        const fs::directory_entry& entry = *it;
        std::error_code entry_ec;
        if (has_mdl_extension(entry.path()) && entry.is_regular_file(entry_ec)) {
            visit(entry.path());
        }
        it.increment(ec);
        if (ec) {
            // An unreadable sub-folder: step past it and keep walking.
            ec.clear();
            if (it == end) {
                break;
            }
            it.pop(ec);
        }
    }
}
#else
// The walk lists each folder through a descriptor and opens its sub-folders
// relative to it, and takes an entry's kind from the listing where the file
// system gives it: a large library is walked without a lookup of every
// entry's full path.

// The entry's own kind (a link is a link), as the listing or the entry says.
unsigned char entry_kind(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type;
    }
    struct stat status {};
    if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return DT_UNKNOWN;
    }
    return static_cast<unsigned char>(IFTODT(status.st_mode));
}

// A link counts as the regular file it leads to; a link to a folder is
// never entered.
bool leads_to_regular_file(int folder, const char* name) {
    struct stat status {};
    return ::fstatat(folder, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// A folder's entry as the walk takes it: a sub-folder's name carries a
// trailing separator, so that sorting the names puts each sub-folder's
// models exactly where sorting the full path texts would.
struct Entry {
    std::string key;
    unsigned char kind = DT_UNKNOWN;
};

// The folder's entries that the walk may take: sub-folders and files named
// like models, sorted by key.
std::vector<Entry> sorted_entries(DIR* listing) {
    const int folder = ::dirfd(listing);
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const unsigned char kind = entry_kind(folder, *entry);
        if (kind == DT_DIR) {
            entries.push_back({std::string(name) + '/', kind});
        } else if (name_has_mdl_extension(name) &&
                   (kind == DT_REG || (kind == DT_LNK && leads_to_regular_file(folder, entry->d_name)))) {
            entries.push_back({std::string(name), DT_REG});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

// Walks the folder open at `descriptor` (which it closes, also when `visit`
// throws), whose path text, ending in a separator, is `path`.
void walk_folder(int descriptor, std::string& path, const std::function<void(fs::path)>& visit) {
    const std::unique_ptr<DIR, ListingCloser> listing(::fdopendir(descriptor));
    if (!listing) {
        ::close(descriptor);
        return;
    }
    const int folder = ::dirfd(listing.get());
    const std::size_t length = path.size();
    for (const Entry& entry : sorted_entries(listing.get())) {
        path.resize(length);
        path += entry.key;
        if (entry.kind == DT_REG) {
            visit(fs::path(path));
            continue;
        }
        const std::string name = entry.key.substr(0, entry.key.size() - 1);
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {  // a folder that refuses listing is skipped
            walk_folder(sub, path, visit);
        }
    }
    path.resize(length);
}

void walk(const fs::path& root, const std::function<void(fs::path)>& visit) {
    const int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    std::string path = root.native();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    walk_folder(descriptor, path, visit);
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

void find_mdl_files(const fs::path& root, const std::function<void(fs::path)>& visit) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return;
    }
    walk(root, visit);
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
