/*
 * Checks how folders and VPK files are indexed as content roots, and how the library chooses,
 * orders and shares those roots for a model. Each test builds its own Game tree; a ContentLibrary
 * then goes from a model path to the game folder, on to the gameinfo.txt search paths and the
 * extra roots, and last to materials read from one root. Indexes, model contents and materials are
 * kept for the library's whole life, so several tests compare pointers and not just values. Files
 * must be in place before the first lookup that indexes their root.
 */
#include "content/library.h"

#include "content/paths.h"
#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::content {
namespace {

namespace fs = std::filesystem;
using korvel::testing::TempDir;
using korvel::testing::VPK_IN_DIRECTORY;
using korvel::testing::write_file;

// A game folder with loose content in any letter case, a gameinfo.txt naming
// a VPK beside it and a missing folder, and an extra folder.
struct Game {
    // Must stay the first member: game and extra are initialised from root.path(), and members are
    // initialised in the order they are declared.
    TempDir root;
    fs::path game = root.path() / "usermod";
    fs::path extra = root.path() / "extra";
    fs::path vpk;

    Game() {
        // On a case-sensitive file system Materials and materials are two folders. The index has
        // to merge them under one lower-case name for both crate files to be found.
        write_file(game / "Materials" / "Models" / "Crate.VMT", "VertexLitGeneric { $basetexture models/crate }");
        write_file(game / "materials" / "models" / "crate.vtf", "VTF");
        write_file(game / "MODELS" / "player" / "scout.mdl", "IDST");
        write_file(game / "sound" / "ignored.wav", "RIFF");
        write_file(game / "gameinfo.txt",
                   "GameInfo { FileSystem { SearchPaths { game |gameinfo_path|. game packs/base.vpk game nowhere } } }");
        korvel::testing::VpkLayout layout;
        // packed.vmt is split, with its first 4 bytes in the tree and the rest in archive 1.
        // crate.vmt has the same path as the loose file but another texture, so a test can tell
        // which root answered.
        layout.files = {{"materials/models/packed.vmt", "patch { include materials/models/crate.vmt }", 4, 1},
                      {"materials/models/crate.vmt", "VertexLitGeneric { $basetexture from_vpk }", 0, VPK_IN_DIRECTORY}};
        vpk = korvel::testing::write_vpk(root.path() / "packs", "base", korvel::testing::build_vpk(layout));
        write_file(extra / "materials" / "extra.vmt", "UnlitGeneric {}");
    }
};

TEST(ContentRoot, AFolderHoldsItsMaterialsAndModelsInAnyCase) {
    const Game g;
    const ContentRoot root = index_root(g.game);
    EXPECT_EQ(root.kind, RootKind::folder);
    // The tree has five files, but only the two crate files and scout.mdl count; the sound file
    // and gameinfo.txt are left out.
    EXPECT_EQ(file_count(root), 3u);
    EXPECT_TRUE(contains(root, "materials/models/crate.vmt"));
    EXPECT_TRUE(contains(root, "models/player/scout.mdl"));
    EXPECT_FALSE(contains(root, "sound/ignored.wav"));
    // The lookup uses the lower-case name, while the file on disk is Crate.VMT, so the index must
    // remember the real path to open it.
    EXPECT_EQ(read(root, "materials/models/crate.vmt").bytes, "VertexLitGeneric { $basetexture models/crate }");
    EXPECT_NE(read(root, "materials/none.vmt").problem, "");
}

TEST(ContentRoot, WhatAPathNamesDecidesItsKind) {
    const Game g;
    EXPECT_EQ(index_root(g.vpk).kind, RootKind::vpk);
    EXPECT_EQ(file_count(index_root(g.vpk)), 2u);
    // A path that does not exist is missing whatever its name looks like. One that exists but is
    // neither kind gets a problem text instead.
    EXPECT_TRUE(index_root(g.root.path() / "absent").missing);
    EXPECT_TRUE(index_root(g.root.path() / "absent_dir.vpk").missing);
    write_file(g.root.path() / "notes.txt", "x");
    EXPECT_EQ(index_root(g.root.path() / "notes.txt").problem, "neither a folder nor a .vpk file");
    EXPECT_EQ(extra_root_error(g.root.path() / "notes.txt"),
              (g.root.path() / "notes.txt").string() + " is neither a folder nor a .vpk file");
    EXPECT_EQ(extra_root_error(g.root.path() / "absent"), (g.root.path() / "absent").string() + " does not exist");
    EXPECT_EQ(extra_root_error(g.vpk), std::nullopt);
    EXPECT_EQ(extra_root_error(g.extra), std::nullopt);
}

TEST(ContentLibrary, GivesAModelsRootsInSearchOrderEachOnce) {
    const Game g;
    // The VPK is passed as an extra root although gameinfo.txt names it too. It keeps its earlier
    // place, second, and is not added again at the end.
    ContentLibrary library({g.extra, g.vpk});
    const auto content = library.content_for(g.game / "models" / "player" / "scout.mdl");
    EXPECT_EQ(content->game_folder, g.game);
    ASSERT_EQ(content->roots.size(), 3u);  // the game folder named twice, the VPK named twice: once each
    EXPECT_EQ(content->roots[0]->path, g.game);
    EXPECT_EQ(content->roots[1]->path, g.vpk);
    EXPECT_EQ(content->roots[2]->path, g.extra);
    EXPECT_TRUE(content->problems.empty());

    // The first root holding a file answers for it.
    EXPECT_EQ(first_holding(*content, "materials/models/crate.vmt"), content->roots[0]);
    EXPECT_EQ(first_holding(*content, "materials/models/packed.vmt"), content->roots[1]);
    EXPECT_EQ(first_holding(*content, "materials/extra.vmt"), content->roots[2]);
    EXPECT_EQ(first_holding(*content, "materials/none.vmt"), nullptr);

    // The listing has one more entry than the model's roots: the folder nowhere is not searched,
    // but it is reported as missing in its place in the search order.
    const std::vector<RootListing> listing = library.roots_used();
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(listing[0].path, g.game.string());
    EXPECT_EQ(listing[0].files, 3u);
    EXPECT_EQ(listing[1].kind, RootKind::vpk);
    EXPECT_EQ(listing[1].files, 2u);
    EXPECT_EQ(listing[2].path, (g.root.path() / "nowhere").string());
    EXPECT_TRUE(listing[2].missing);
    EXPECT_EQ(listing[3].path, g.extra.string());
}

TEST(ContentLibrary, ListsRootsInTheOrderOfTheModelsGiven) {
    const Game g;
    write_file(g.extra / "models" / "other.mdl", "IDST");
    ContentLibrary library({});
    // No a.mdl is ever written. The game folder is worked out from the path, so the model itself
    // need not exist.
    const auto in_game = library.content_for(g.game / "models" / "a.mdl");
    const auto in_extra = library.content_for(g.extra / "models" / "other.mdl");
    EXPECT_EQ(in_extra->game_folder, g.extra);
    const auto paths = [](const std::vector<RootListing>& listing) {
        std::vector<std::string> out;
        for (const RootListing& root : listing) {
            out.push_back(root.path);
        }
        return out;
    };
    const std::vector<std::string> game_first{g.game.string(), g.vpk.string(), (g.root.path() / "nowhere").string(),
                                              g.extra.string()};
    // The first model is given twice and its roots still appear once. Roots stand in the order in
    // which the models first bring them in, so swapping the models in the next check moves extra
    // to the front.
    EXPECT_EQ(paths(list_roots({in_game.get(), in_extra.get(), in_game.get()})), game_first);
    EXPECT_EQ(paths(list_roots({in_extra.get(), in_game.get()})),
              (std::vector<std::string>{g.extra.string(), g.game.string(), g.vpk.string(),
                                        (g.root.path() / "nowhere").string()}));
    // The library's own listing follows the order of the content_for calls above.
    EXPECT_EQ(paths(library.roots_used()), game_first);
}

TEST(ContentLibrary, IndexesEachRootOncePerRun) {
    const Game g;
    ContentLibrary library({});
    const auto first = library.content_for(g.game / "models" / "a.mdl");
    EXPECT_TRUE(first_holding(*first, "materials/models/crate.vmt"));
    // A file added after the first model's look: the run keeps its one index.
    write_file(g.game / "materials" / "late.vmt", "x {}");
    const auto second = library.content_for(g.game / "models" / "sub" / "b.mdl");
    // Pointer equality: two models of one game folder share a single content object, even when one
    // lies in a subfolder.
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first_holding(*second, "materials/late.vmt"));
    EXPECT_EQ(library.roots_used().size(), 3u);
}

TEST(ContentLibrary, ReadsEachMaterialOnceFromTheRootThatHoldsIt) {
    const Game g;
    ContentLibrary library({});
    const auto content = library.content_for(g.game / "models" / "a.mdl");
    const auto loose = library.material(*content->roots[0], "materials/models/crate.vmt");
    EXPECT_EQ(loose->textures.at(0).value, "models/crate");
    // The second request must return the same object, not an equal one read again.
    EXPECT_EQ(library.material(*content->roots[0], "materials/models/crate.vmt"), loose);
    // The same path in another root is another material. Keeping materials by path alone would
    // return the loose file's texture here.
    const auto packed = library.material(*content->roots[1], "materials/models/crate.vmt");
    EXPECT_EQ(packed->textures.at(0).value, "from_vpk");
    const auto patch = library.material(*content->roots[1], "materials/models/packed.vmt");
    EXPECT_EQ(patch->problem, "");
    EXPECT_EQ(patch->include, "materials/models/crate.vmt");
    EXPECT_NE(library.material(*content->roots[0], "materials/none.vmt")->problem, "");
}

TEST(ContentLibrary, ListsADamagedGameinfoOrVpkAsAProblemOfItsRoots) {
    const Game g;
    // This overwrites the VPK's directory file, so the path still exists and is not missing, but
    // its content cannot be read.
    write_file(g.vpk, "not a vpk at all");
    // Three blocks are opened and two closed. The search path stands before the damage, so the VPK
    // is still found and its own problem is listed after that of gameinfo.txt.
    write_file(g.game / "gameinfo.txt",
               "GameInfo { FileSystem { SearchPaths { game packs/base_dir.vpk } } ");
    ContentLibrary library({});
    const auto content = library.content_for(g.game / "models" / "a.mdl");
    ASSERT_EQ(content->problems.size(), 2u);
    EXPECT_EQ(content->problems[0].path, (g.game / "gameinfo.txt").string());
    EXPECT_EQ(content->problems[0].reason, "line 1: a block is not closed with }");
    EXPECT_EQ(content->problems[1].path, g.vpk.string());
    EXPECT_EQ(content->problems[1].reason, "not a VPK file (no VPK signature)");
    // The damaged VPK stays among the roots with what it could read (nothing).
    EXPECT_EQ(content->roots.size(), 2u);
}

TEST(ContentLibrary, AModelOutsideAnyGameUsesOnlyTheExtraRoots) {
    const Game g;
    ContentLibrary library({g.extra});
    // No folder named models lies above this file, so there is no game folder and no gameinfo.txt
    // to take search paths from.
    const auto content = library.content_for(g.root.path() / "loose.mdl");
    EXPECT_EQ(content->game_folder, std::nullopt);
    ASSERT_EQ(content->roots.size(), 1u);
    EXPECT_EQ(content->roots[0]->path, g.extra);
}

TEST(ContentLibrary, ThreadsAskingAtOnceShareOneIndexAndOneMaterial) {
    const Game g;
    ContentLibrary library({g.extra});
    // Both vectors get their full size before any thread starts. Each thread then writes only its
    // own slot, so the results need no lock and nothing moves in memory.
    std::vector<std::shared_ptr<const ModelContent>> contents(4);
    std::vector<std::shared_ptr<const Material>> materials(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            // Each thread asks for a different model, m0.mdl to m3.mdl, so what they share is the
            // content of the game folder and not the answer for one path.
            contents[i] = library.content_for(g.game / "models" / ("m" + std::to_string(i) + ".mdl"));
            materials[i] = library.material(*contents[i]->roots[0], "materials/models/crate.vmt");
        });
    }
    // Joining first makes the threads' writes visible to the comparisons below.
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(contents[i], contents[0]);
        EXPECT_EQ(materials[i], materials[0]);
    }
    // The game folder, the VPK, the missing folder and the extra folder, each listed once although
    // four threads asked.
    EXPECT_EQ(library.roots_used().size(), 4u);
}

}  // namespace
}  // namespace korvel::content
