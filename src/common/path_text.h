#pragma once
// Paths as the program's UTF-8 texts, and texts as paths. On Windows the
// narrow forms of std::filesystem::path are in the system's code page, so a
// name in Cyrillic or Japanese would be lost on the way; every conversion
// between a path and a text goes through these two instead.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::common {

// The path's text as UTF-8, in the platform's form (backslashes between the
// parts that Windows joined).
[[nodiscard]] inline std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
#else
    return path.string();
#endif
}

// The path that a UTF-8 text names.
[[nodiscard]] inline std::filesystem::path path_from_text(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace korvel::common
