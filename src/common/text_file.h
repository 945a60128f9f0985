#pragma once
// Writing an export file whole (common/file_replace): UTF-8 text with the
// platform's line ends, or bytes as they are.

#include <filesystem>
#include <string_view>

namespace korvel::common {

// Writes `utf8` to `path`, replacing the file, each line feed written as the
// platform's native line terminator. Throws std::filesystem::filesystem_error
// naming `path`, with the operating system's error, when the file cannot be
// written; an earlier file at `path` is then left as it was.
void write_text_file(const std::filesystem::path& path, std::string_view utf8);

// Writes `bytes` to `path` as they are, replacing the file; throws as
// write_text_file.
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvel::common
