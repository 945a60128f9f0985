/*
 * Walks a folder tree and hands the relative names of its regular files to a callback. On Windows
 * the standard recursive iterator does the work. Elsewhere a stack of folder prefixes drives the
 * walk: each popped prefix is opened and listed through one shared buffer, and the sub-folders
 * found are pushed back, so depth costs neither recursion nor extra open descriptors.
 */
#include "common/file_walk.h"

#include "common/path_text.h"

#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::common {

#ifdef _WIN32
void walk_regular_files(const std::filesystem::path& folder, const std::function<void(std::string_view)>& visit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // A failed increment sets ec, which ends the whole walk; names already visited stand.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        if (it->is_regular_file(kind_ec)) {
            std::string relative = path_text(it->path().lexically_relative(folder));
            for (char& c : relative) {
                c = c == '\\' ? '/' : c;
            }
            visit(relative);
        }
    }
}
#else
// Some file systems list entries as DT_UNKNOWN, and only those cost an extra stat call. If that
// fails too, the kind stays DT_UNKNOWN and list_folder passes over the entry.
unsigned char entry_kind(int folder, const char* name, unsigned char listed) {
    if (listed != DT_UNKNOWN) {
        return listed;
    }
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return DT_UNKNOWN;
    }
    return static_cast<unsigned char>(IFTODT(status.st_mode));
}

bool leads_to_regular_file(int folder, const char* name) {
    struct stat status {};
    // With flags 0 the stat follows the link, so a dangling one fails here and yields false.
    return ::fstatat(folder, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

namespace {

constexpr std::size_t LISTING_BUFFER_BYTES = 64 * 1024;

// Lists one folder: its files to `visit`, its sub-folders onto `pending`.
void list_folder(int folder, const std::string& prefix, std::vector<char>& buffer, std::vector<std::string>& pending,
                 const std::function<void(std::string_view)>& visit) {
    std::string relative;
    for (;;) {
        const ssize_t got = ::getdents64(folder, buffer.data(), buffer.size());
        // Zero marks the end of the folder and a negative value a failure; both end this listing
        // only.
        if (got <= 0) {
            return;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            // Records vary in length. Stepping on before the checks lets "continue" skip an entry
            // without looping on it.
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const unsigned char kind = entry_kind(folder, entry->d_name, entry->d_type);
            if (kind == DT_DIR) {
                // Prefixes end in a slash: "a/" and "b" give "a/b/", ready for a file name to be
                // appended.
                pending.push_back(prefix + std::string(name) + '/');
            } else if (kind == DT_REG || (kind == DT_LNK && leads_to_regular_file(folder, entry->d_name))) {
                // The string is reused for the next file, so visit must copy the name if it wants
                // to keep it.
                relative.assign(prefix).append(name);
                visit(relative);
            }
        }
    }
}

}  // namespace

void walk_regular_files(const std::filesystem::path& folder, const std::function<void(std::string_view)>& visit) {
    const std::string root = path_text(folder);
    std::vector<char> buffer(LISTING_BUFFER_BYTES);
    // The empty prefix stands for the root folder itself.
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        // Taken out before listing, since list_folder pushes onto the same vector.
        const std::string prefix = std::move(pending.back());
        pending.pop_back();
        // Sub-folders are opened without following a link (the listing said
        // they are folders; one replaced by a link meanwhile is not entered).
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (prefix.empty() ? 0 : O_NOFOLLOW);
        const int opened = ::open((prefix.empty() ? root : root + '/' + prefix).c_str(), flags);
        if (opened < 0) {
            continue;
        }
        list_folder(opened, prefix, buffer, pending, visit);
        ::close(opened);
    }
}
#endif

}  // namespace korvel::common
