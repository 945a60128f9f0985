#pragma once
// Replacing a file the user named without ever leaving half of it there: the
// content goes to a staging file beside it, which is renamed into place once
// it is whole.

#include <filesystem>
#include <functional>
#include <system_error>

namespace korvel::common {

// Calls `write` with the staging path, then renames the staging file over
// `path`, or over its target when `path` is a symbolic link, so that the link
// stays. A device or a pipe (/dev/stdout) is no file to replace: `write` gets
// `path` itself. Any error reaches the caller after the staging file is
// removed, `path` then as it was before; an operating-system error (from
// `write` or the rename) as std::filesystem::filesystem_error naming `path`.
void replace_file(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& write);

// Whether a new file can be created in `folder`, found by creating one and
// removing it again: no error, or the system's error.
[[nodiscard]] std::error_code probe_folder_writable(const std::filesystem::path& folder);

}  // namespace korvel::common
