#pragma once
// Writing an export file whole (common/file_replace): UTF-8 text with the
// platform's line ends, bytes as they are, or a copy of another file. Each
// lands as a new file of the user, with the permissions the user's new files
// get, whatever the file it replaces or copies had.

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

// Writes a byte copy of the file `source` to `path`, replacing the file;
// throws as write_text_file. The copy does not take the source's
// permissions: a private file is published as any new file of the user.
void write_file_copy(const std::filesystem::path& path, const std::filesystem::path& source);

}  // namespace korvel::common
