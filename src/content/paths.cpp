/*
 * Brings file names to one comparable spelling and builds material and texture paths from the
 * names that refer to them. The in-place normaliser does the work, and the functions that return a
 * path go through it, so their results can be compared byte by byte.
 */
#include "content/paths.h"

namespace korvel::content {

namespace {

char lower_char(char c) {
    // Independent of the locale; the bytes of UTF-8 letters outside ASCII pass through.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Leading "/" and "./" parts, repeated ("././x" and "/./x" are "x").
std::string_view without_leading_dots(std::string_view path) {
    for (;;) {
        if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
            path.remove_prefix(1);
        } else if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\')) {
            path.remove_prefix(2);
        } else {
            return path;
        }
    }
}

}  // namespace

// For example ".\Materials//A\" becomes "materials/a". A ".." part, or a "." further in, is left
// as it is.
void normalise_path_in_place(std::string& path) {
    // The view is the tail of `path`, so the difference in size is the number of bytes to skip.
    const std::size_t start = path.size() - without_leading_dots(path).size();
    std::size_t written = 0;
    for (std::size_t at = start; at < path.size(); ++at) {
        const char c = path[at] == '\\' ? '/' : lower_char(path[at]);
        if (c == '/' && written > 0 && path[written - 1] == '/') {
            continue;
        }
        // `written` never passes `at`, so only bytes already read are overwritten.
        path[written++] = c;
    }
    if (written > 0 && path[written - 1] == '/') {
        --written;
    }
    path.resize(written);
}

std::string normalise_path(std::string_view path) {
    std::string out(path);
    normalise_path_in_place(out);
    return out;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lower_char(c);
    }
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_char(a[i]) != lower_char(b[i])) {
            return false;
        }
    }
    return true;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // The sizes are compared first, as the subtraction would wrap for a text shorter than the
    // suffix.
    return suffix.size() <= text.size() && equal_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string material_file(std::string_view name) {
    std::string path = "materials/";
    path += name;
    if (!ends_with_ignoring_case(name, ".vmt")) {
        path += ".vmt";
    }
    // Normalising the joined path also absorbs a leading slash: "\Models\X" gives
    // "materials/models/x.vmt".
    return normalise_path(path);
}

std::optional<std::string> texture_file(std::string_view value) {
    // The value is tested as a name (any case, any separator) but placed in
    // the path as written, so that it is normalised once, as a whole path.
    const std::string name = normalise_path(value);
    // `name` is normalised by now, so "_RT_Camera" and "/env_cubemap" are caught too.
    if (name.empty() || name.starts_with("_rt_") || name == "env_cubemap") {
        return std::nullopt;
    }
    std::string path = "materials/";
    path += value;
    if (!ends_with_ignoring_case(value, ".vtf")) {
        path += ".vtf";
    }
    return normalise_path(path);
}

}  // namespace korvel::content
