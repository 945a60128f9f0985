#pragma once
// Replacing a file the user named without ever leaving half of it there: the
// content goes to a staging file beside it, which is renamed into place once
// it is whole.

#include <filesystem>
#include <functional>

namespace korvel::common {

// Calls `write` with the staging path, then renames the staging file over
// `path`. Any error (from `write` or the rename) reaches the caller after the
// staging file is removed; `path` is then as it was before. Operating-system
// errors name `path`.
void replace_file(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& write);

}  // namespace korvel::common
