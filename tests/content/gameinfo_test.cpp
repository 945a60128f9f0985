/*
 * Checks how a model path leads to its game folder and how that folder's gameinfo.txt becomes an
 * ordered list of search paths. The tests build small folder trees on disk, because the answers
 * depend on what exists there: which folder looks like a game, what a wildcard matches, and
 * whether a path is marked missing. Damage is reported in the problem text next to whatever was
 * read, so the tests look at both.
 */
#include "content/gameinfo.h"

#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <gtest/gtest.h>

namespace korvel::content {
namespace {

namespace fs = std::filesystem;
using korvel::testing::TempDir;

void make_folder(const fs::path& path) {
    fs::create_directories(path);
}

TEST(GameFolder, IsTheParentOfTheNearestModelsFolderThatLooksLikeAGame) {
    const TempDir root;
    const fs::path& r = root.path();
    // Either sign is enough to look like a game: tf has only a materials folder, in another letter
    // case, and usermod has only a GameInfo.txt. The folder loose has neither, which forces the
    // fallback.
    make_folder(r / "tf" / "Materials");
    make_folder(r / "usermod");
    korvel::testing::write_file(r / "usermod" / "GameInfo.txt", "\"GameInfo\" {}");
    make_folder(r / "loose");
    const struct {
        fs::path model;
        std::optional<fs::path> game;
    } cases[] = {
        {r / "tf" / "models" / "player" / "scout.mdl", r / "tf"},
        {r / "usermod" / "MODELS" / "x.mdl", r / "usermod"},
        // An inner "models" folder without game content: the outer one wins.
        {r / "tf" / "models" / "pack" / "models" / "x.mdl", r / "tf"},
        // No ancestor looks like a game: the parent of the nearest "models".
        {r / "loose" / "models" / "a" / "models" / "x.mdl", r / "loose" / "models" / "a"},
        {r / "loose" / "x.mdl", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game_folder_of(c.model), c.game) << c.model;
    }
}

TEST(GameInfo, ResolvesTheGameSearchPathsInFileOrder) {
    const TempDir root;
    const fs::path game = root.path() / "usermod";
    // b_pack is made before a_pack, yet a_pack is expected first, so the wildcard's matches must
    // be sorted and not taken in creation order.
    make_folder(game / "custom" / "b_pack");
    make_folder(game / "custom" / "a_pack");
    korvel::testing::write_file(game / "custom" / "c_dir.vpk", "");
    // A numbered archive beside its directory file. The wildcard must give c_dir.vpk alone, or one
    // VPK would count as two roots.
    korvel::testing::write_file(game / "custom" / "c_000.vpk", "");
    make_folder(root.path() / "tf");
    make_folder(root.path() / "hl2");
    korvel::testing::write_file(root.path() / "hl2" / "hl2_textures_dir.vpk", "");
    korvel::testing::write_file(root.path() / "hl2" / "plain.vpk", "");
    // A key counts when one of its parts between plus signs is game in any case, so Game+Mod and
    // game+game_write are used, while platform, game_lv and mod+game_write are not. Plain values
    // and |all_source_engine_paths| start from the folder that holds the game folder: tf becomes
    // root/tf. The name hl2_textures.vpk finds hl2_textures_dir.vpk, the file that is on disk.
    const GameInfo info = search_paths_from_text(
        "\"GameInfo\"\n{\n game \"SFM\"\n FileSystem\n {\n  SteamAppId 1840\n  SearchPaths\n  {\n"
        "   Game+Mod      |gameinfo_path|.\n"
        "   game          |gameinfo_path|custom/*\n"
        "   game          tf\n"
        "   game+game_write |all_source_engine_paths|hl2\\hl2_textures.vpk\n"
        "   game          hl2/plain.vpk\n"
        "   game          gone\n"
        "   platform      |all_source_engine_paths|platform\n"
        "   game_lv       hl2/lv\n"
        "   mod+game_write  |gameinfo_path|mod_only\n"
        "  }\n }\n}\n",
        game);
    EXPECT_EQ(info.problem, "");
    const struct {
        fs::path path;
        bool missing;
    } expected[] = {
        {game, false},
        {game / "custom" / "a_pack", false},
        {game / "custom" / "b_pack", false},
        {game / "custom" / "c_dir.vpk", false},
        {root.path() / "tf", false},
        {root.path() / "hl2" / "hl2_textures_dir.vpk", false},
        {root.path() / "hl2" / "plain.vpk", false},
        {root.path() / "gone", true},
    };
    ASSERT_EQ(info.search_paths.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(info.search_paths[i].path, expected[i].path) << i;
        EXPECT_EQ(info.search_paths[i].missing, expected[i].missing) << i;
    }
    // The value keeps the text as written, with its marker and backslash, although the path beside
    // it is resolved.
    EXPECT_EQ(info.search_paths[5].value, "|all_source_engine_paths|hl2\\hl2_textures.vpk");
}

TEST(GameInfo, AbsentDamagedOrWithoutSearchPaths) {
    const TempDir root;
    // A folder without gameinfo.txt is a normal case: no problem is set, and the empty file path
    // is the only sign of it.
    EXPECT_EQ(read_gameinfo(root.path()).problem, "");
    EXPECT_TRUE(read_gameinfo(root.path()).file.empty());

    korvel::testing::write_file(root.path() / "gameinfo.txt", "GameInfo { FileSystem { SearchPaths { game x ");
    const GameInfo damaged = read_gameinfo(root.path());
    EXPECT_EQ(damaged.file, root.path() / "gameinfo.txt");
    EXPECT_EQ(damaged.problem, "line 1: a block is not closed with }");
    // What was read before the damage is still used.
    ASSERT_EQ(damaged.search_paths.size(), 1u);
    EXPECT_TRUE(damaged.search_paths[0].missing);

    // A game key outside the SearchPaths block does not count as a search path.
    EXPECT_EQ(search_paths_from_text("GameInfo { game x }", root.path()).problem, "no FileSystem / SearchPaths block");
}

}  // namespace
}  // namespace korvel::content
