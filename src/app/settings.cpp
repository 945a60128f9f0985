/*
 * Finds, reads and writes a small JSON settings file. The environment is turned into a pair of
 * paths, which is kept in one process-wide slot that loading and saving share. Loading takes the
 * current file or falls back to the legacy one, and saving lays the new keys over whatever loading
 * finds. File problems are swallowed: a bad read counts as no settings and a file that won't open
 * is not written.
 */
#include "app/settings.h"

#include "common/path_text.h"

#include <fstream>
#include <sstream>

namespace korvel::app {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset, so an empty HOME still lets USERPROFILE be
// tried.
std::optional<std::string> non_empty_variable(const char* name) {
    std::optional<std::string> value = common::environment_text(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// Returns a reference to the one static slot, so callers can both read and replace it. It starts
// empty, which means the paths are not yet chosen.
std::optional<ConfigPaths>& paths_slot() {
    static std::optional<ConfigPaths> slot;
    return slot;
}

// The parsed object of one file, or nothing when it is missing, unreadable,
// not valid UTF-8 JSON, or not an object.
std::optional<Settings> read_settings_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    // The last argument turns parse exceptions off: bad JSON gives a discarded value, tested next.
    // An empty file ends up there too.
    Settings parsed = Settings::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

ConfigEnvironment current_config_environment() {
    ConfigEnvironment environment;
    environment.override_dir = non_empty_variable(CONFIG_DIR_VARIABLE);
    environment.local_app_data = non_empty_variable("LOCALAPPDATA");
    if (const auto home = non_empty_variable("HOME")) {
        environment.home = common::path_from_text(*home);
    } else if (const auto profile = non_empty_variable("USERPROFILE")) {
        environment.home = common::path_from_text(*profile);
    }
    return environment;
}

ConfigPaths config_paths_for(const ConfigEnvironment& environment, common::Platform platform) {
    // The override puts both files in one folder and leaves the home folder out of it altogether.
    if (environment.override_dir) {
        const fs::path folder = common::path_from_text(*environment.override_dir);
        return {folder / CONFIG_FILENAME, folder / ISOLATED_LEGACY_CONFIG_FILENAME};
    }
    const fs::path legacy = environment.home / HOME_LEGACY_CONFIG_FILENAME;
    // With LOCALAPPDATA set to C:\L, the current file is C:\L\Korvel\gui_config.json, while the
    // legacy file stays in the home folder. Windows without that variable uses the .korvel folder
    // like other platforms.
    if (platform == common::Platform::windows && environment.local_app_data) {
        return {common::path_from_text(*environment.local_app_data) / "Korvel" / CONFIG_FILENAME, legacy};
    }
    return {environment.home / ".korvel" / CONFIG_FILENAME, legacy};
}

const ConfigPaths& config_paths() {
    std::optional<ConfigPaths>& slot = paths_slot();
    if (!slot) {
        slot = config_paths_for(current_config_environment());
        // A folder that can't be created raises no error here; save_config later finds that the
        // file won't open and returns.
        std::error_code ignored;
        fs::create_directories(slot->current.parent_path(), ignored);
    }
    return *slot;
}

// Fills the slot directly, even when paths were chosen before. config_paths then skips its folder
// creation, so the directory must already exist for a save to succeed.
void use_isolated_config_paths(const fs::path& directory) {
    paths_slot() = ConfigPaths{directory / CONFIG_FILENAME, directory / ISOLATED_LEGACY_CONFIG_FILENAME};
}

Settings load_config() {
    const ConfigPaths& paths = config_paths();
    // The first file that parses is used whole; the two are never combined.
    if (auto current = read_settings_file(paths.current)) {
        return *current;
    }
    if (auto legacy = read_settings_file(paths.legacy)) {
        return *legacy;
    }
    return Settings::object();
}

void save_config(const Settings& data) {
    // Reads the file again so stored keys absent from data survive. The merge is one level deep
    // and keeps key order: {"a":1,"b":2} with {"b":3,"c":4} gives {"a":1,"b":3,"c":4}. After a
    // fallback to the legacy file, this also carries its keys into the current one.
    Settings merged = load_config();
    for (const auto& [key, value] : data.items()) {
        merged[key] = value;
    }
    // Binary mode, because the text already has its platform line ends; text mode on Windows would
    // turn \r\n into \r\r\n.
    std::ofstream out(config_paths().current, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;  // the program works without its settings
    }
    out << settings_file_text(merged);
}

std::string setting_text(const Settings& settings, const char* key, const std::string& fallback) {
    const auto found = settings.find(key);
    return found != settings.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool setting_flag(const Settings& settings, const char* key, bool fallback) {
    const auto found = settings.find(key);
    return found != settings.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

std::string settings_file_text(const Settings& settings, common::Platform platform) {
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // would throw.
    const std::string text = settings.dump(2, ' ', true, Settings::error_handler_t::replace);
    if (platform != common::Platform::windows) {
        return text;
    }
    std::string crlf;
    // Leaves room for one added \r per 16 characters: 1600 characters reserve 1700. More line ends
    // only cost a reallocation. Line breaks inside string values are already escaped by dump, so
    // the loop touches only layout.
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

}  // namespace korvel::app
