#pragma once
// Writing export files: whole or not at all, through a staging file beside
// the destination that replaces it in one rename, so that a failed write
// never leaves a partial file at the user's path.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>
#include <system_error>

namespace korvel::common {

// Writes a file whole: `write` fills a stream on a staging file beside
// `path`, which then replaces `path` (a symbolic link's target, when `path`
// is one). On any failure the staging file is removed and `path` is left as
// it was. Throws std::filesystem::filesystem_error naming `path` when the
// file cannot be written, and passes on what `write` throws.
void write_file_whole(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                      std::ios::openmode mode = std::ios::binary);

// Writes `bytes` to `path` whole, as they are. Throws as write_file_whole.
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// Writes `utf8` to `path` whole, replacing the file, each line feed written
// as the platform's native line terminator. Throws as write_file_whole.
void write_text_file(const std::filesystem::path& path, std::string_view utf8);

// Whether a new file can be created in `folder`, found by creating one and
// removing it again: no error, or the system's error.
[[nodiscard]] std::error_code probe_folder_writable(const std::filesystem::path& folder);

}  // namespace korvel::common
