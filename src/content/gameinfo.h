#pragma once
// Where a model's game keeps its content: the model's game folder and the
// search paths its gameinfo.txt names.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::content {

// The model's game folder: the parent of the nearest ancestor folder named
// "models" whose parent holds "gameinfo.txt" or a "materials" folder (names
// in any letter case); without one, the parent of the nearest folder named
// "models"; nothing when no ancestor is named "models". `model` is made
// absolute first.
// `looks_like_game` judges a folder (holds gameinfo.txt or materials); a
// caller that asks for many models passes one that remembers its answers.
[[nodiscard]] bool looks_like_game_folder(const std::filesystem::path& folder);
[[nodiscard]] std::optional<std::filesystem::path> game_folder_of(
    const std::filesystem::path& model,
    const std::function<bool(const std::filesystem::path&)>& looks_like_game = looks_like_game_folder);

// One search path of a gameinfo.txt.
struct SearchPath {
    std::string value;             // as written in the file
    std::filesystem::path path;    // the folder or VPK it names (NAME_dir.vpk for NAME.vpk)
    bool missing = false;          // names nothing on disk
};

struct GameInfo {
    std::filesystem::path file;    // the gameinfo.txt found (any letter case), empty when none
    std::vector<SearchPath> search_paths;  // in file order, the game folder's own path included if named
    std::string problem;           // why the file could not be read or is damaged
};

// The search paths of `game_folder`'s gameinfo.txt (FileSystem -> SearchPaths),
// for keys having "game" among their "+"-separated parts: |gameinfo_path|
// stands for the game folder, |all_source_engine_paths| and a relative value
// for its parent; a value ending in "/*" names every folder and VPK in that
// folder. A gameinfo.txt that is absent gives no search paths and no problem.
[[nodiscard]] GameInfo read_gameinfo(const std::filesystem::path& game_folder);

// The same from the file's text (for tests and the reader above).
[[nodiscard]] GameInfo search_paths_from_text(std::string_view text, const std::filesystem::path& game_folder);

}  // namespace korvel::content
