#pragma once
// Every file below a folder, listed as cheaply as the system allows: for
// indexes of many files where only their names are wanted.

#include <filesystem>
#include <functional>
#include <string_view>

namespace korvel::common {

// Hands every regular file below `folder` to `visit` as its path relative to
// `folder`, parts joined by "/", in no particular order. A link counts as the
// regular file it leads to; a link to a folder is not entered; a folder that
// refuses listing is skipped. `folder` itself may be a link.
void walk_regular_files(const std::filesystem::path& folder, const std::function<void(std::string_view)>& visit);

}  // namespace korvel::common
