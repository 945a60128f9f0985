#pragma once
// The per-user settings file: last-used paths and options, one JSON object
// merged by key. Keys the program does not know stay in the file, in place.
// Reading and writing never fail; the program works without the file.

#include "common/platform.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace korvel::app {

inline constexpr const char* CONFIG_FILENAME = "gui_config.json";
inline constexpr const char* ISOLATED_LEGACY_CONFIG_FILENAME = "legacy_gui_config.json";
inline constexpr const char* HOME_LEGACY_CONFIG_FILENAME = ".korvel_gui.json";
inline constexpr const char* CONFIG_DIR_VARIABLE = "KORVEL_QA_CONFIG_DIR";

using Settings = nlohmann::ordered_json;

struct ConfigPaths {
    std::filesystem::path current;
    std::filesystem::path legacy;
};

// What the settings location depends on, so both platforms' rules can be
// shown without changing the process environment.
struct ConfigEnvironment {
    std::optional<std::string> override_dir;  // KORVEL_QA_CONFIG_DIR
    std::optional<std::string> local_app_data;
    std::filesystem::path home;
};

[[nodiscard]] ConfigEnvironment current_config_environment();
// The settings folder and both file paths for an environment; creates nothing.
[[nodiscard]] ConfigPaths config_paths_for(const ConfigEnvironment& environment,
                                           common::Platform platform = common::current_platform());

// The process-wide paths, fixed at first use (creating the settings folder).
[[nodiscard]] const ConfigPaths& config_paths();
// Redirects both paths into `directory` (for programs that drive the window).
void use_isolated_config_paths(const std::filesystem::path& directory);

// The stored settings: the current file, else the legacy file, else {}.
[[nodiscard]] Settings load_config();
// Merges `data` (an object) into the stored settings and writes the current file.
void save_config(const Settings& data);

// Typed reads with the caller's default when a key is absent or of another type.
[[nodiscard]] std::string setting_text(const Settings& settings, const char* key, const std::string& fallback);
[[nodiscard]] bool setting_flag(const Settings& settings, const char* key, bool fallback);

// The file's text form: 2-space indentation, non-ASCII as \u escapes, no
// final line end, platform line ends.
[[nodiscard]] std::string settings_file_text(const Settings& settings,
                                             common::Platform platform = common::current_platform());

}  // namespace korvel::app
