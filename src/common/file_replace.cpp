#include "common/file_replace.h"

#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

fs::path staging_path_for(const fs::path& path) {
    std::random_device device;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
    return path.parent_path() / (path.filename().string() + ".partial-" + suffix);
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

void replace_file(const fs::path& path, const std::function<void(const fs::path&)>& write) {
    const fs::path staging = staging_path_for(path);
    // Errors name the file the caller asked for, never its staging file.
    try {
        write(staging);
        fs::rename(staging, path);
    } catch (const fs::filesystem_error& error) {
        remove_quietly(staging);
        throw fs::filesystem_error(error.code().message(), path, error.code());
    } catch (const std::system_error& error) {
        remove_quietly(staging);
        throw std::system_error(error.code(), path.string());
    } catch (...) {
        remove_quietly(staging);
        throw;
    }
}

}  // namespace korvel::common
