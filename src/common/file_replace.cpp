/*
 * Writes new content to a randomly suffixed staging file, then renames that over the destination,
 * so an interrupted write leaves the old content in place. Devices and pipes are written directly
 * instead, and a symbolic link is resolved first so that its target is replaced and not the link.
 * A separate probe tests a folder by creating and removing a file in it.
 */
#include "common/file_replace.h"

#include "common/path_text.h"
#include "common/platform.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

// Staying in the destination's own folder keeps the rename within one directory. A device value of
// 0x12ab34 turns "a.txt" into "a.txt.partial-0012ab34".
fs::path staging_path_for(const fs::path& path) {
    std::random_device device;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
    return path.parent_path() / (path_text(path.filename()) + ".partial-" + suffix);
}

// A device or a pipe: something that takes bytes but is not a file to replace.
bool written_in_place(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

// The file a write to `path` replaces: a symbolic link's target.
fs::path replaced_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) {
        return path;
    }
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? path : target;
}

void discard_staging(const fs::path& staging, bool in_place) {
    if (!in_place) {
        std::error_code ignored;
        fs::remove(staging, ignored);
    }
}

}  // namespace

void replace_file(const fs::path& path, const std::function<void(const fs::path&)>& write) {
    const bool in_place = written_in_place(path);
    const fs::path destination = replaced_file(path);
    const fs::path staging = in_place ? path : staging_path_for(destination);
    try {
        write(staging);
        if (!in_place) {
            fs::rename(staging, destination);
        }
    } catch (const std::system_error& error) {
        discard_staging(staging, in_place);
        // The new error keeps the code but names the path the caller gave, not the staging file.
        throw fs::filesystem_error("could not write", path, error.code());
    } catch (...) {
        discard_staging(staging, in_place);
        throw;
    }
}

std::error_code probe_folder_writable(const fs::path& folder) {
    const fs::path probe = staging_path_for(folder / ".korvel-write-check");
    // Cleared so that a failed open which leaves errno alone is reported as EIO, not as some
    // earlier error.
    errno = 0;
    // "x": a file created here, never an existing one opened.
    std::FILE* file = open_file(probe, "wx");
    if (file == nullptr) {
        return {errno != 0 ? errno : EIO, std::generic_category()};
    }
    std::fclose(file);
    std::error_code ec;
    fs::remove(probe, ec);
    return {};
}

}  // namespace korvel::common
