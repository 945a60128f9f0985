#pragma once
// Writing a text export: UTF-8 without a byte-order mark, each line feed
// written as the platform's native line terminator.

#include <filesystem>
#include <string_view>

namespace korvel::common {

// Writes `utf8` to `path`, replacing the file. Throws std::system_error with
// the operating system's description when the file cannot be written.
void write_text_file(const std::filesystem::path& path, std::string_view utf8);

}  // namespace korvel::common
