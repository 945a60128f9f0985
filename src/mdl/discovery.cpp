#include "mdl/discovery.h"

#include "common/path_text.h"
#include "common/unicode.h"

#include <string>
#include <string_view>
#include <system_error>

namespace korvel::mdl {

namespace fs = std::filesystem;

bool has_mdl_extension(const fs::path& path) {
    const std::string name = common::path_text(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return false;
    }
    const std::string_view ext = std::string_view(name).substr(dot);
    if (ext.size() != 4) {
        return false;
    }
    return common::case_fold(ext) == ".mdl";
}

void find_mdl_files(const fs::path& root, const std::function<void(const fs::path&)>& visit) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return;
    }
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

std::vector<fs::path> find_mdl_files(const fs::path& root) {
    std::vector<fs::path> files;
    find_mdl_files(root, [&](const fs::path& p) { files.push_back(p); });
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
