#include "common/file_replace.h"

#include <cstdio>
#include <random>
#include <string>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

fs::path staging_path_for(const fs::path& path) {
    std::random_device device;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(device()));
    return path.parent_path() / (path.filename().string() + ".partial-" + suffix);
}

}  // namespace

void replace_file(const fs::path& path, const std::function<void(const fs::path&)>& write) {
    const fs::path staging = staging_path_for(path);
    try {
        write(staging);
        fs::rename(staging, path);
    } catch (...) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        throw;
    }
}

}  // namespace korvel::common
