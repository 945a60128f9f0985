/*
 * Finds the game folder above a model and turns the search paths of its gameinfo.txt into paths on
 * disk. The file is located and read, its SearchPaths block is picked out, and each value with a
 * game key is expanded into one or more entries in file order. A value that names nothing still
 * yields an entry, marked missing, so a caller can report it.
 */
#include "content/gameinfo.h"

#include "common/path_text.h"
#include "content/file_bytes.h"
#include "content/keyvalues.h"
#include "content/paths.h"

#include <algorithm>
#include <system_error>

namespace korvel::content {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view GAMEINFO_PATH = "|gameinfo_path|";
constexpr std::string_view ALL_ENGINE_PATHS = "|all_source_engine_paths|";
constexpr std::int64_t MAX_GAMEINFO_BYTES = 1024 * 1024;

// The entry of `folder` whose name equals `name` in any letter case and is
// a folder (`want_folder`) or a regular file; empty when there is none.
fs::path entry_named(const fs::path& folder, std::string_view name, bool want_folder) {
    // The folder is listed because opening a fixed spelling would miss other letter cases on a
    // case-sensitive disk. A folder that cannot be listed gives the same empty path as one without
    // a match.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!equal_ignoring_case(common::path_text(it->path().filename()), name)) {
            continue;
        }
        std::error_code kind_ec;
        if (want_folder ? it->is_directory(kind_ec) : it->is_regular_file(kind_ec)) {
            return it->path();
        }
    }
    return {};
}

// Whole parts are compared: "mod+game" fails on "mod", drops four characters and matches "game",
// while "game_write" does not match.
bool has_game_part(std::string_view key) {
    for (;;) {
        const auto plus = key.find('+');
        if (equal_ignoring_case(key.substr(0, plus), "game")) {
            return true;
        }
        if (plus == std::string_view::npos) {
            return false;
        }
        key.remove_prefix(plus + 1);
    }
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool names_something(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// "x/" and "x/." name the folder x.
fs::path tidy(const fs::path& path) {
    fs::path out = path.lexically_normal();
    // Normalising turns "x/." into "x/", which has no filename, so its parent "x" is taken. A bare
    // root has no filename either and must stay as it is.
    if (!out.has_filename() && out.has_parent_path() && out != out.root_path()) {
        out = out.parent_path();
    }
    return out;
}

// Every folder and VPK directory file in `folder`, by name: what a value
// ending in "/*" names.
void add_every_entry(const SearchPath& pattern, const fs::path& folder, std::vector<SearchPath>& into) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        const std::string name = common::path_text(it->path().filename());
        // Only the directory file of a VPK set counts, so numbered archives such as
        // "pak01_000.vpk" do not become search paths of their own.
        if (it->is_directory(kind_ec) || (it->is_regular_file(kind_ec) && ends_with_ignoring_case(name, "_dir.vpk"))) {
            found.push_back(it->path());
        }
    }
    // A listing that fails, even partway, or finds nothing gives one missing entry for the folder
    // itself.
    if (ec || found.empty()) {
        into.push_back({pattern.value, folder, true});
        return;
    }
    // Directory listings come in no fixed order; sorting keeps the search order the same from run
    // to run.
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        into.push_back({pattern.value, path, false});
    }
}

void add_search_path(std::string_view value, const fs::path& game_folder, std::vector<SearchPath>& into) {
    std::string text(value);
    std::replace(text.begin(), text.end(), '\\', '/');
    // With the game folder /g/tf, "|all_source_engine_paths|hl2" and plain "hl2" both become
    // /g/hl2, so that prefix is merely removed below. "|gameinfo_path|." changes the base and
    // becomes /g/tf.
    fs::path base = game_folder.parent_path();
    std::string_view rest = text;
    if (starts_with_ignoring_case(rest, GAMEINFO_PATH)) {
        base = game_folder;
        rest.remove_prefix(GAMEINFO_PATH.size());
    } else if (starts_with_ignoring_case(rest, ALL_ENGINE_PATHS)) {
        rest.remove_prefix(ALL_ENGINE_PATHS.size());
    }
    const fs::path named = common::path_from_text(rest);
    SearchPath entry{std::string(value), named.is_absolute() ? named : base / named, false};
    if (rest.ends_with("/*") || rest == "*") {
        add_every_entry(entry, tidy(entry.path.parent_path()), into);
        return;
    }
    entry.path = tidy(entry.path);
    // A file that exists under the written name is used as it is. Otherwise "pak01.vpk" loses its
    // last four characters and becomes "pak01_dir.vpk", and the missing test below judges that new
    // name.
    if (ends_with_ignoring_case(rest, ".vpk") && !names_something(entry.path)) {
        std::string name = common::path_text(entry.path.filename());
        name.resize(name.size() - 4);
        entry.path.replace_filename(common::path_from_text(name + "_dir.vpk"));
    }
    entry.missing = !names_something(entry.path);
    into.push_back(std::move(entry));
}

const KeyValue* search_paths_block(const std::vector<KeyValue>& roots) {
    for (const KeyValue& root : roots) {
        // FileSystem may stand at the top level or directly inside a root block. The search goes
        // on to the next root until a SearchPaths that is a block turns up.
        const KeyValue* file_system = equal_ignoring_case(root.key, "FileSystem") ? &root : find_child(root, "FileSystem");
        if (file_system != nullptr) {
            const KeyValue* paths = find_child(*file_system, "SearchPaths");
            if (paths != nullptr && paths->is_block) {
                return paths;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool looks_like_game_folder(const fs::path& folder) {
    return !entry_named(folder, "gameinfo.txt", false).empty() || !entry_named(folder, "materials", true).empty();
}

std::optional<fs::path> game_folder_of(const fs::path& model, const std::function<bool(const fs::path&)>& looks_like_game) {
    std::error_code ec;
    // Made absolute so that a relative path has all its ancestors to climb, and normalised so that
    // each parent_path step really goes up instead of stripping a "..".
    fs::path folder = fs::absolute(model, ec).lexically_normal().parent_path();
    std::optional<fs::path> nearest_models_parent;
    for (;;) {
        if (equal_ignoring_case(common::path_text(folder.filename()), "models")) {
            const fs::path parent = folder.parent_path();
            if (looks_like_game(parent)) {
                return parent;
            }
            // The climb starts at the model, so the first parent kept is the nearest. For
            // /g/tf/models/props/models/a.mdl, /g/tf/models/props is remembered, but /g/tf is
            // returned if it looks like a game.
            if (!nearest_models_parent) {
                nearest_models_parent = parent;
            }
        }
        // The parent of a root is the root itself, so without this exit the loop would never end.
        if (!folder.has_relative_path()) {
            return nearest_models_parent;
        }
        folder = folder.parent_path();
    }
}

GameInfo search_paths_from_text(std::string_view text, const fs::path& game_folder) {
    GameInfo info;
    const KeyValuesText parsed = parse_keyvalues(text);
    info.problem = parsed.error;
    const KeyValue* paths = search_paths_block(parsed.roots);
    if (paths == nullptr) {
        // A parse error is kept as the more useful reason. It does not stop the work either: a
        // block parsed despite the error still gives its paths.
        if (info.problem.empty()) {
            info.problem = "no FileSystem / SearchPaths block";
        }
        return info;
    }
    for (const KeyValue& entry : paths->children) {
        if (!entry.is_block && has_game_part(entry.key)) {
            add_search_path(entry.value, game_folder, info.search_paths);
        }
    }
    return info;
}

GameInfo read_gameinfo(const fs::path& game_folder) {
    const fs::path file = entry_named(game_folder, "gameinfo.txt", false);
    if (file.empty()) {
        return {};
    }
    const FileBytes bytes = read_whole_file(file, MAX_GAMEINFO_BYTES);
    GameInfo info;
    if (!bytes.problem.empty()) {
        info.problem = bytes.problem;
    } else {
        info = search_paths_from_text(bytes.bytes, game_folder);
    }
    // Set after the branch because assigning the parsed result replaces the whole of `info`; a
    // file that could not be read is named too.
    info.file = file;
    return info;
}

}  // namespace korvel::content
