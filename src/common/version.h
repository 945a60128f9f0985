#pragma once
// The package version: shown in the About dialog and written into every scan
// cache as its scanner version.

#include <string_view>

namespace korvel::common {

inline constexpr std::string_view PACKAGE_VERSION = "1.0.2";

}  // namespace korvel::common
