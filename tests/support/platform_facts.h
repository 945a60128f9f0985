#pragma once
// Facts of the system the tests run on that decide whether a test applies.

#include "common/json.h"
#include "common/path_text.h"

#include <filesystem>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel::testing {

// Whether permission bits keep this process out of a file or folder: not for
// root, and not on Windows, where access control lists decide instead.
inline bool permissions_hold() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() != 0;
#endif
}

// Whether this process may make symbolic links: Windows grants it to
// administrators and developer mode only, and MinGW's library cannot.
inline bool symbolic_links_available() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Whether a file name may end in a dot: Windows drops trailing dots.
inline bool trailing_dots_kept() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// A path in the platform's form as a JSON string holds it, without the
// quotes (Windows' backslashes escaped).
inline std::string json_path_text(const std::filesystem::path& path) {
    const std::string literal = common::json_string(common::path_text(std::filesystem::path(path).make_preferred()));
    return literal.substr(1, literal.size() - 2);
}

// `text` with each line feed as text files are written here: CR LF on
// Windows.
inline std::string native_line_ends(std::string_view text) {
    std::string out;
    for (const char c : text) {
#ifdef _WIN32
        if (c == '\n') {
            out += '\r';
        }
#endif
        out += c;
    }
    return out;
}

}  // namespace korvel::testing
