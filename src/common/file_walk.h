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

#ifndef _WIN32
// What a listing entry is: its own kind (a link is a link), as the listing
// gives it (`listed`, a DT_ value) or, where it does not, as the entry says.
[[nodiscard]] unsigned char entry_kind(int folder, const char* name, unsigned char listed);
// Whether the entry is a regular file or a link that leads to one.
[[nodiscard]] bool leads_to_regular_file(int folder, const char* name);
#endif

}  // namespace korvel::common
