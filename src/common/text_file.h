#pragma once
// Writing an export file: a text export as UTF-8 without a byte-order mark,
// each line feed written as the platform's native line terminator; bytes as
// they are; or bytes through a staging file, so the file is never left half
// written.

#include <filesystem>
#include <string_view>

namespace korvel::common {

// Writes `utf8` to `path`, replacing the file. Throws std::system_error with
// the operating system's description when the file cannot be written.
void write_text_file(const std::filesystem::path& path, std::string_view utf8);

// Writes `bytes` unchanged to `path`, replacing the file in place. Throws
// std::system_error with the operating system's description.
void write_binary_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` unchanged to a staging file beside `path` and renames it
// into place: the path then holds either its earlier content or all of the
// new one. The staging file is removed when anything fails. Throws
// std::filesystem::filesystem_error naming `path`, with the system's error.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvel::common
