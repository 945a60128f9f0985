// The tables the health check looks models up by: texture names and search
// paths in every supported version, the included models, and the companion
// files the walk lists beside the models.

#include "mdl/discovery.h"
#include "mdl/included_models.h"
#include "mdl/surface_metadata.h"
#include "support/health_fixtures.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::mdl {
namespace {

using korvel::testing::build_checked_model;
using korvel::testing::CheckedModelSpec;
using ::testing::ElementsAre;

// Runs six versions through the same spec. Version 47 lies inside the supported span and 53 beyond
// it; both must give empty lists even though the tables are present in the file.
TEST(MaterialNames, ReadInEverySupportedVersionAndNotInOthers) {
    for (const std::int32_t version : {44, 46, 48, 49, 47, 53}) {
        CheckedModelSpec spec;
        spec.version = version;
        // The two lists treat empty entries differently: an empty texture name is dropped, so
        // three entries become two. Slashes and backslashes are returned as written, without being
        // made uniform.
        spec.textures = {"skin", "", "eyes"};
        spec.search_paths = {"models\\player\\", "", "shared/"};
        const ModelFile model = model_from_bytes("m.mdl", build_checked_model(spec));
        const MaterialNames names = read_material_names(model);
        if (AUDIT_SUPPORTED_MDL_VERSIONS.contains(version)) {
            EXPECT_EQ(names.textures, (std::vector<std::string>{"skin", "eyes"})) << version;
            // An empty search path is the materials folder itself, and kept.
            EXPECT_EQ(names.search_paths, (std::vector<std::string>{"models\\player\\", "", "shared/"})) << version;
        } else {
            EXPECT_TRUE(names.textures.empty() && names.search_paths.empty()) << version;
        }
    }
}

TEST(MaterialNames, TablesPastTheEndOfAShortFileGiveNothing) {
    CheckedModelSpec spec;
    spec.textures = {"skin"};
    spec.search_paths = {"models/"};
    const std::string whole = build_checked_model(spec);
    // 100 bytes are enough for the 80-byte header check but end inside the full 408-byte header.
    // 420 bytes keep that header and 12 bytes more, so the tables it describes are cut off.
    for (const std::size_t kept : {std::size_t{100}, std::size_t{420}}) {
        const MaterialNames names = read_material_names(model_from_bytes("m.mdl", whole.substr(0, kept)));
        EXPECT_TRUE(names.textures.empty()) << kept;
    }
}

TEST(IncludedModels, NamesRelativeToTheirRecordsWithEmptyOnesSkipped) {
    CheckedModelSpec spec;
    // The empty name in the middle is left out and the third moves up to second place, so a
    // position in the result is not a record number in the file.
    spec.includes = {"models/player/scout_animations.mdl", "", "models\\weapons\\shared.mdl"};
    const ModelFile model = model_from_bytes("m.mdl", build_checked_model(spec));
    EXPECT_THAT(read_included_models(model),
                ElementsAre("models/player/scout_animations.mdl", "models\\weapons\\shared.mdl"));
}

TEST(IncludedModels, ATableThatDoesNotFitOrAnInsaneCountGivesNothing) {
    CheckedModelSpec spec;
    spec.includes = {"models/a.mdl"};
    const std::string bytes = build_checked_model(spec);
    // The first pair leaves four bytes before the end of the file, too few for a record. The next
    // two have counts just outside 0 to 100000, and the last starts before the file. An empty list
    // is expected each time, not an exception.
    for (const auto& [count, index] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, static_cast<std::int32_t>(bytes.size()) - 4}, {-1, 500}, {100001, 500}, {1, -8}}) {
        // Starting from a fresh copy keeps the damage of one case out of the next.
        std::string damaged = bytes;
        korvel::testing::overwrite_i32(damaged, korvel::testing::hdr::NUMINCLUDEMODELS, count);
        korvel::testing::overwrite_i32(damaged, korvel::testing::hdr::INCLUDEMODELINDEX, index);
        EXPECT_TRUE(read_included_models(model_from_bytes("m.mdl", damaged)).empty()) << count << " " << index;
    }
}

TEST(CompanionListing, TheWalkListsEachFoldersCompanionsWhenAsked) {
    const korvel::testing::TempDir dir;
    dir.file("a/scout.mdl", "x");
    dir.file("a/SCOUT.VVD", "x");
    dir.file("a/scout.dx90.vtx", "x");
    dir.file("a/scout.txt", "x");
    dir.file("b/heavy.mdl", "x");
    dir.file("b/heavy.phy", "x");
    std::vector<FoundFile> found;
    // The second option turns on the companion listing. The checks below take the model in folder
    // a as the first entry and the one in b as the second, so they rely on the walk visiting them
    // in that order.
    walk_mdl_files(dir.path(), [&](FoundFile file) { found.push_back(std::move(file)); }, WalkOptions{{}, true});
    ASSERT_EQ(found.size(), 2U);
    ASSERT_TRUE(found[0].companions && found[1].companions);
    // Companions are looked up by lower-case name, and the value found is the name as it stands on
    // disk. This lets a model find its files whatever their letter case, also on a file system
    // that tells cases apart.
    const std::string* vvd = found[0].companions->find("scout.vvd");
    ASSERT_NE(vvd, nullptr);
    EXPECT_EQ(*vvd, "SCOUT.VVD");
    EXPECT_NE(found[0].companions->find("scout.dx90.vtx"), nullptr);
    EXPECT_EQ(found[0].companions->find("scout.txt"), nullptr);
    EXPECT_NE(found[1].companions->find("heavy.phy"), nullptr);
    // Listing a single folder directly must give the same table as the walk, so callers can use
    // either.
    EXPECT_EQ(list_companion_files(dir.path() / "a").names, found[0].companions->names);

    found.clear();
    walk_mdl_files(dir.path(), [&](FoundFile file) { found.push_back(std::move(file)); });
    ASSERT_EQ(found.size(), 2U);
    // Without the option the pointer stays null, which differs from a listing that was made and
    // found nothing.
    EXPECT_EQ(found[0].companions, nullptr);
}

}  // namespace
}  // namespace korvel::mdl
