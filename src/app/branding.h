#pragma once
// The branding images and where they are found: the "assets" folder beside
// the program (the build tree), or the installed data folder. Never the
// current working folder.

#include <QImage>

#include <filesystem>
#include <optional>
#include <string_view>

namespace korvel::app {

inline constexpr std::string_view ASSETS_DIRNAME = "assets";
inline constexpr std::string_view LOGO_FILENAME = "korvel_logo.png";
inline constexpr std::string_view ICON_FILENAME = "korvel_icon.png";
inline constexpr std::string_view ICON_ICO_FILENAME = "korvel_icon.ico";

[[nodiscard]] std::filesystem::path assets_dir();
[[nodiscard]] std::filesystem::path asset_path(std::string_view filename);
[[nodiscard]] std::filesystem::path logo_path();
[[nodiscard]] std::filesystem::path icon_path();
[[nodiscard]] std::filesystem::path icon_ico_path();

// A whole-number shrink factor that brings an image toward the target height
// (never enlarging; halves round to even).
[[nodiscard]] int subsample_factor_for_height(int original_height, int target_height);

// The image, or nothing when the file is missing, unreadable or not an image.
[[nodiscard]] std::optional<QImage> load_photo(const std::filesystem::path& path);
// The same, shrunk by keeping every n-th pixel toward the target height.
[[nodiscard]] std::optional<QImage> load_scaled_photo(const std::filesystem::path& path, int target_height);

}  // namespace korvel::app
